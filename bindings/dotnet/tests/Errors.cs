using System;
using System.Diagnostics;

namespace Zelmicspi.Tests
{
    /// <summary>Each failure class, from the code table and from real failures.</summary>
    public static class Errors
    {
        [Test]
        public static void EachCodeHasItsClass()
        {
            var cases = new[]
            {
                Tuple.Create(-1, typeof(LinkException)), Tuple.Create(-2, typeof(LinkException)),
                Tuple.Create(-5, typeof(LinkException)), Tuple.Create(-3, typeof(ReplyException)),
                Tuple.Create(-4, typeof(ReplyException)), Tuple.Create(-6, typeof(ZelmicspiException)),
                Tuple.Create(-100, typeof(TransportException)), Tuple.Create(-103, typeof(TransportException)),
                Tuple.Create(-106, typeof(TransportException)), Tuple.Create(-104, typeof(ZelmicspiTimeoutException)),
                Tuple.Create(0x101, typeof(StatusException)), Tuple.Create(-7, typeof(StatusException)),
                Tuple.Create(-99, typeof(StatusException)), Tuple.Create(-107, typeof(StatusException)),
            };
            foreach (var c in cases)
            {
                ZelmicspiException error = Results.ErrorFor(c.Item1, "x");
                Assert.Equal(c.Item2, error.GetType(), "the class of " + c.Item1);
                Assert.Equal(c.Item1, error.Code, "the code of " + c.Item1);
            }
            // The trace's word turns a USB -2 or -3 into a time-out; nothing else.
            Assert.Equal(typeof(ZelmicspiTimeoutException), Results.ErrorFor(-3, "x", null, true).GetType(), "-3 timed out");
            Assert.Equal(typeof(ZelmicspiTimeoutException), Results.ErrorFor(-2, "x", null, true).GetType(), "-2 timed out");
            Assert.Equal(typeof(LinkException), Results.ErrorFor(-1, "x", null, true).GetType(), "-1 stays");
            var status = (StatusException)Results.ErrorFor(-0x7FFFFFFF, "x");
            Assert.Equal(0x80000001u, status.Status, "the status word, unsigned");
            Assert.Equal("x failed: -2147483647 (0x80000001, status word from the instrument)", status.Message,
                         "a status word's message");
            Assert.Equal("reply did not arrive in time", Results.ErrorFor(-3, "x", null, true).ResultName, "its name");
        }

        [Test]
        public static void TimeOutIsTheTimeOutClassWithTheToolsMessage()
        {
            using (var sim = new Simulator("--no-reply"))
            {
                var error = Assert.Throws<ZelmicspiTimeoutException>(() => Instrument.OpenUsb(sim.Device, 0, 100),
                                                                     "a silent instrument on open");
                Assert.Equal(-2, error.Code, "the code");
                var tool = new ProcessStartInfo(Paths.Program("tools/zelmic/zelmic"),
                                                "--usb " + sim.Device + " --timeout 100 identify")
                {
                    UseShellExecute = false,
                    RedirectStandardError = true,
                    RedirectStandardOutput = true,
                };
                using (var process = Process.Start(tool))
                {
                    string stderr = process.StandardError.ReadToEnd();
                    process.WaitForExit();
                    Assert.Equal(3, process.ExitCode, "the tool's exit status: no reply in time");
                    Assert.True(stderr.Contains(error.Message), "the tool's words, " + error.Message + ", in " + stderr);
                }
            }
        }

        [Test]
        public static void WriteTimeOutOverUsbThenTheLineIsSettled()
        {
            // Every reply comes 300 ms late: in time for the default time-out,
            // too late for 100 ms.
            using (var sim = new Simulator("--delay", "300"))
            using (var inst = Instrument.OpenUsb(sim.Device))
            {
                inst.SetTimeout(100);
                var error = Assert.Throws<ZelmicspiTimeoutException>(() => inst.Write(0x3001, new byte[] { 1 }),
                                                                     "a write whose status word is late");
                Assert.Equal(-3, error.Code, "a write's time-out keeps the library's -3");
                inst.SetTimeout(1000);
                // The late status word was waited out and discarded, not taken as this reply.
                Assert.Bytes(Calls.No2, inst.No2Addition(), "the next call's own reply");
            }
        }

        [Test]
        public static void SerialTimeOutIsTheTimeOutClass()
        {
            using (var sim = Simulator.On("serial", "--no-reply"))
            {
                var error = Assert.Throws<ZelmicspiTimeoutException>(() => Instrument.OpenSerial(sim.Device),
                                                                     "a silent serial instrument");
                Assert.Equal(-104, error.Code, "the transport's time-out");
            }
        }

        [Test]
        public static void HangUpMidReplyIsALinkError()
        {
            using (var sim = new Simulator("--hang-up"))
            {
                var error = Assert.Throws<LinkException>(() => Instrument.OpenUsb(sim.Device), "a hang-up");
                Assert.Equal(-2, error.Code, "the code");
            }
        }

        [Test]
        public static void DeviceThatCantBeOpenedIsNamed()
        {
            string missing = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "no-such-tty");
            foreach (var open in new Func<string, Instrument>[] { d => Instrument.OpenUsb(d), d => Instrument.OpenSerial(d) })
            {
                var error = Assert.Throws<TransportException>(() => open(missing), "opening " + missing);
                Assert.Equal(-101, error.Code, "the code");
                Assert.Equal(missing, error.Device, "the device");
                Assert.True(error.Message.Contains(missing + " (QUENVO") &&
                            error.Message.EndsWith("-101 (device can't be opened or configured)"), error.Message);
            }
        }

        [Test]
        public static void ReplyAndStatusErrorsOnEachLine()
        {
            foreach (string line in Paths.Lines)
            {
                using (var sim = Simulator.On(line))
                using (var inst = sim.Open(line))
                {
                    // A code with nothing stored answers an empty reply, not a call's 8 bytes.
                    var reply = Assert.Throws<ReplyException>(() => inst.Call(0x3010), line + ": Call");
                    Assert.Equal(-3, reply.Code, line + ": its code");
                    var cases = new[]
                    {
                        Tuple.Create<string, Action, uint>("a read-only code", () => inst.Write(Commands.Serial, new byte[4]), 0x104),
                        Tuple.Create<string, Action, uint>("a short record", () => inst.Write(Commands.No2Addition, new byte[6]), 0x103),
                        Tuple.Create<string, Action, uint>("the box list", () => inst.ReadWrite(Commands.ListBox, new byte[] { 1 }, true), 0x104),
                    };
                    foreach (var c in cases)
                    {
                        var error = Assert.Throws<StatusException>(c.Item2, line + ": " + c.Item1);
                        Assert.Equal(c.Item3, error.Status, line + ": " + c.Item1);
                    }
                }
            }
        }

        [Test]
        public static void BlockModeMustAgreeAcrossSerialInstruments()
        {
            using (var block = Simulator.On("block"))
            using (var packet = Simulator.On("serial"))
            {
                using (var inst = block.Open("block"))
                {
                    Assert.Throws<InvalidOperationException>(() => packet.Open("serial"), "the other mode");
                    Assert.Bytes(Calls.No2, inst.No2Addition(), "the open one still works");
                }
                using (var inst = packet.Open("serial"))
                    Assert.Bytes(Calls.No2, inst.No2Addition(), "the other mode once none is open");
            }
        }
    }
}
