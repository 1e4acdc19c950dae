// The C# side of bench/dotnet_vs_c.py: Instrument.No2Addition() in a loop,
// as bench/c_exchange_loop.c makes ZELMICSPI_GetNO2Addition from C.
//
//   mono ZelmicspiBenchLoop.exe DEVICE COUNT
//   mono ZelmicspiBenchLoop.exe --no-io SERIAL_DEVICE COUNT
//
// Opens DEVICE over USB (identified on open), times COUNT calls and prints
// the exchanges per second and the CPU microseconds the process spent per
// exchange, on one line. With --no-io, times SetTimeout on a serial
// instrument instead, which the library answers without I/O, and prints the
// nanoseconds a call through the binding costs. Exit status 1 on any failure.
using System;
using System.Diagnostics;
using System.Globalization;
using Zelmicspi;

static class No2AdditionLoop
{
    static int Main(string[] arguments)
    {
        bool noIo = arguments.Length == 3 && arguments[0] == "--no-io";
        if (noIo)
            arguments = new[] { arguments[1], arguments[2] };
        int count;
        if (arguments.Length != 2 || !int.TryParse(arguments[1], out count) || count <= 0)
        {
            Console.Error.WriteLine("usage: ZelmicspiBenchLoop.exe [--no-io] DEVICE COUNT");
            return 2;
        }
        try
        {
            if (noIo)
            {
                using (var serial = Instrument.OpenSerial(arguments[0]))
                {
                    serial.SetTimeout(100);
                    var clock = Stopwatch.StartNew();
                    for (int i = 0; i < count; ++i)
                        serial.SetTimeout(100);
                    Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "{0:F1}",
                                                    clock.Elapsed.TotalMilliseconds * 1e6 / count));
                }
                return 0;
            }
            using (var instrument = Instrument.OpenUsb(arguments[0]))
            {
                instrument.No2Addition(); // the JIT compiles the path before the clock starts
                var process = Process.GetCurrentProcess();
                TimeSpan cpuStart = process.TotalProcessorTime;
                var watch = Stopwatch.StartNew();
                for (int i = 0; i < count; ++i)
                    instrument.No2Addition();
                double elapsed = watch.Elapsed.TotalSeconds;
                process.Refresh();
                double cpu = (process.TotalProcessorTime - cpuStart).TotalSeconds;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "{0:F1} {1:F3}", count / elapsed,
                                                cpu * 1e6 / count));
            }
        }
        catch (ZelmicspiException error)
        {
            Console.Error.WriteLine("ZelmicspiBenchLoop: " + error.Message);
            return 1;
        }
        return 0;
    }
}
