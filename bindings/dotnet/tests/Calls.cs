using System;
using System.IO;
using System.Linq;

namespace Zelmicspi.Tests
{
    /// <summary>Every call against the simulator, over USB, serial and block mode.</summary>
    public static class Calls
    {
        // The simulator's defaults.
        internal static readonly byte[] No2 = { 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76 };
        static readonly byte[] O2 = { 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06 };
        static readonly byte[] BoxSerial = { 0x4D, 0x3C, 0x2B, 0x1A };
        // The ident request's reply: status word 0, ident 0x1234.
        internal static readonly byte[] IdentReply = { 0, 0, 0, 0, 0x34, 0x12 };

        [Test]
        public static void EveryCallOnEachLine()
        {
            foreach (string line in Paths.Lines)
            {
                using (var sim = Simulator.On(line, "--ident", "0x4321", "--serial-number", "77"))
                using (var inst = sim.Open(line))
                {
                    string on = line + ": ";
                    Assert.Equal((ushort)0x4321, inst.Ident, on + "ident on open");
                    Assert.Equal(77u, inst.SerialNumber, on + "serial number on open");
                    Identity identity = inst.Identify();
                    Assert.Equal("ident 0x4321, serial number 77", identity.ToString(), on + "Identify");
                    Assert.Equal(sim.Device, inst.Device, on + "Device");

                    Assert.Bytes(BoxSerial, inst.BoxSerial(), on + "BoxSerial");
                    Assert.Bytes(No2, inst.No2Addition(), on + "No2Addition");
                    byte[] record = { 1, 2, 3, 4, 5, 6, 7 };
                    inst.SetNo2Addition(record);
                    Assert.Bytes(record, inst.No2Addition(), on + "No2Addition after SetNo2Addition");
                    Assert.Bytes(O2, inst.O2Reference(), on + "O2Reference");
                    inst.SetO2Reference(record.Reverse().ToArray());
                    Assert.Bytes(record.Reverse().ToArray(), inst.O2Reference(), on + "O2Reference after set");

                    BoxList boxes = inst.BoxList();
                    Assert.Equal((byte)3, boxes.Leading, on + "boxes");
                    Assert.Equal("111 222 333", string.Join(" ", boxes.Entries.Select(e => e.ToString("X"))),
                                 on + "box entries");
                    Assert.Equal(2, inst.BoxList(2).Entries.Count, on + "entries cut to the capacity");

                    inst.Write(0x3001, new byte[] { 9, 8, 7 });
                    Assert.Bytes(new byte[] { 9, 8, 7 }, inst.Read(0x3001), on + "Read after Write");
                    Assert.Bytes(new byte[] { 9, 8 }, inst.Read(0x3001, 2), on + "Read cut to its size");
                    Assert.Bytes(new byte[0], inst.ReadWrite(0x3002, new byte[] { 5 }, true), on + "ReadWrite write");
                    Assert.Bytes(new byte[] { 5 }, inst.ReadWrite(0x3002, null, false, 16), on + "ReadWrite read");
                    // A method call's reply: the payload's byte sum, then the code.
                    Assert.Equal(1 + 2 + 250, inst.Call(0x3003, new byte[] { 1, 2, 250 }), on + "Call");

                    Assert.Bytes(IdentReply.Take(4).ToArray(), inst.Transceive(new byte[] { 0x42 }, 4),
                                 on + "Transceive cut to its capacity");
                    inst.SetTimeout(2000);
                    inst.Purge();
                    Assert.Bytes(record, inst.Read(Commands.No2Addition, 7), on + "a read after Purge");
                }
            }
        }

        [Test]
        public static void TraceLinesAndFile()
        {
            using (var sim = Simulator.On("usb"))
            using (var inst = sim.Open("usb"))
            {
                inst.No2Addition();
                Assert.True(Trace.LastLine.StartsWith("TTT "), "the exchange's duration, its last line: " + Trace.LastLine);
                string path = Trace.StartFile();
                Assert.Equal(Trace.FileName, Path.GetFileName(path), "the file's name");
                Trace.Log("dotnet Ωμ", new byte[] { 0xAB, 1 });
                Assert.Equal("dotnet Ωμ AB 01 ", Trace.LastLine, "a line of one's own, UTF-16 prefix");
                Trace.Log(null);
                Trace.SetLogCallback(new IntPtr(0x1234));
                inst.BoxSerial();
                string file = File.ReadAllText(path);
                Assert.True(file.Contains("dotnet ?? AB 01 \r\n"), "the file holds the line, non-ASCII as '?'");
                Assert.True(file.Contains("III GET QUENVO_SERIAL"), "the file holds the typed call's line");
            }
        }

        [Test]
        public static void InputRefusedBeforeAnyCall()
        {
            using (var sim = Simulator.On("usb"))
            using (var inst = sim.Open("usb"))
            {
                Trace.Log("mark");
                var cases = new Tuple<string, Type, Action>[]
                {
                    Case<ArgumentException>("a 6-byte NO2 record", () => inst.SetNo2Addition(new byte[6])),
                    Case<ArgumentException>("an 8-byte O2 record", () => inst.SetO2Reference(new byte[8])),
                    Case<ArgumentNullException>("a null record", () => inst.SetNo2Addition(null)),
                    Case<ArgumentNullException>("a null request", () => inst.Transceive(null, 4)),
                    Case<ArgumentOutOfRangeException>("a negative capacity", () => inst.Transceive(new byte[1], -1)),
                    Case<ArgumentOutOfRangeException>("a negative size", () => inst.Read(0x3001, -1)),
                    Case<ArgumentOutOfRangeException>("a read-write size", () => inst.ReadWrite(1, null, false, -2)),
                    Case<ArgumentOutOfRangeException>("a box capacity", () => inst.BoxList(Instrument.MaxBoxCapacity + 1)),
                    Case<ArgumentOutOfRangeException>("a time-out", () => inst.SetTimeout(-1)),
                    Case<ArgumentException>("a NUL in a prefix", () => Trace.Log("a\0b")),
                    Case<ArgumentException>("a NUL in a path", () => Instrument.OpenUsb(sim.Device + "\0x")),
                    Case<ArgumentNullException>("no path", () => Instrument.OpenSerial(null)),
                    Case<ArgumentOutOfRangeException>("a baud rate", () => Instrument.OpenUsb(sim.Device, -9600)),
                    Case<ArgumentOutOfRangeException>("an open's time-out", () => Instrument.OpenUsb(sim.Device, 0, -1)),
                };
                foreach (var c in cases)
                {
                    try
                    {
                        c.Item3();
                        throw new AssertionFailed(c.Item1 + ": nothing was thrown");
                    }
                    catch (AssertionFailed) { throw; }
                    catch (Exception error)
                    {
                        Assert.Equal(c.Item2, error.GetType(), c.Item1);
                    }
                    Assert.Equal("mark ", Trace.LastLine, c.Item1 + ": nothing reached the library");
                }
            }
        }

        [Test]
        public static void ClosedInstrumentRefusesCalls()
        {
            using (var sim = Simulator.On("block"))
            {
                var inst = sim.Open("block");
                inst.Dispose();
                inst.Dispose();
                Assert.True(inst.IsClosed, "closed");
                Assert.Throws<ObjectDisposedException>(() => inst.No2Addition(), "a call after Dispose");
                Assert.Throws<ObjectDisposedException>(() => inst.Purge(), "Purge after Dispose");
            }
        }

        static Tuple<string, Type, Action> Case<T>(string what, Action action)
        {
            return Tuple.Create(what, typeof(T), action);
        }
    }
}
