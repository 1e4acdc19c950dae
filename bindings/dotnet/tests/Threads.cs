using System;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Threading;
using System.Threading.Tasks;

namespace Zelmicspi.Tests
{
    /// <summary>Instruments shared by threads, and the finalizer of a forgotten one.</summary>
    public static class Threads
    {
        const int Rounds = 40;

        static int MixedCalls(Instrument inst, int worker)
        {
            // Raw exchanges beside command calls: the library does not
            // serialise those two on one handle, the instrument must.
            for (int round = 0; round < Rounds; ++round)
            {
                ushort code = (ushort)(0x3100 + worker);
                byte[] payload = { (byte)worker, (byte)round };
                inst.Write(code, payload);
                Assert.Bytes(payload, inst.Read(code, 4), "worker " + worker + "'s own value");
                Assert.Bytes(Calls.No2, inst.No2Addition(), "NO2 addition");
                Assert.Bytes(Calls.IdentReply, inst.Transceive(new byte[] { 0x42 }, 16), "a raw exchange");
                Assert.Equal(3, inst.BoxList().Entries.Count, "box list");
            }
            return worker;
        }

        [Test]
        public static void ThreadsShareOneInstrument()
        {
            foreach (string line in new[] { "usb", "block" })
            {
                using (var sim = Simulator.On(line))
                using (var inst = sim.Open(line))
                {
                    var workers = Enumerable.Range(0, 6).Select(w => Task.Run(() => MixedCalls(inst, w))).ToArray();
                    Assert.Equal("0 1 2 3 4 5", string.Join(" ", workers.Select(t => t.Result)), line);
                }
            }
        }

        [Test]
        public static void DisposeFromAnotherThreadWaitsForTheCallUnderWay()
        {
            using (var sim = Simulator.On("usb"))
            {
                var inst = sim.Open("usb");
                using (var started = new Barrier(5))
                {
                    var workers = Enumerable.Range(0, 4).Select(_ => Task.Run(() =>
                    {
                        started.SignalAndWait();
                        while (true)
                        {
                            try
                            {
                                Assert.Bytes(Calls.No2, inst.No2Addition(), "a call beside the close");
                            }
                            catch (ObjectDisposedException)
                            {
                                return true;
                            }
                        }
                    })).ToArray();
                    started.SignalAndWait();
                    inst.Dispose();
                    Assert.True(workers.All(t => t.Result), "every worker ended on the closed instrument");
                }
                // The device is free again: no call kept it open past the close.
                using (var again = sim.Open("usb"))
                    Assert.Bytes(Calls.No2, again.No2Addition(), "reopened");
            }
        }

        [Test]
        public static void FinalizerClosesAForgottenInstrument()
        {
            using (var usb = Simulator.On("usb"))
            using (var block = Simulator.On("block"))
            using (var packet = Simulator.On("serial"))
            {
                uint number = Forget(usb, "usb");
                Forget(block, "block");
                for (int i = 0; i < 3; ++i)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
                // The transports lock a device while it is open: only a closed
                // one opens again, and with the lowest free handle, its old one.
                using (var again = usb.Open("usb"))
                    Assert.Equal(number, again.Handle, "the forgotten instrument's handle, free again");
                // The forgotten block-mode instrument no longer holds the switch.
                using (var inst = packet.Open("serial"))
                    Assert.Bytes(Calls.No2, inst.No2Addition(), "a serial instrument out of block mode");
            }
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static uint Forget(Simulator sim, string line)
        {
            return sim.Open(line).Handle;
        }
    }
}
