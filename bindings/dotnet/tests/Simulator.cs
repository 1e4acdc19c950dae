using System;
using System.Diagnostics;
using System.IO;

namespace Zelmicspi.Tests
{
    /// <summary>
    /// zelmic-sim on a pseudo-terminal, from the build tree that
    /// $ZELMICSPI_DIR names: <see cref="Device"/> is the path to open.
    /// Stopped (its own process, by id) when disposed of.
    /// </summary>
    sealed class Simulator : IDisposable
    {
        readonly Process process;

        public string Device { get; private set; }

        public Simulator(params string[] flags)
        {
            var start = new ProcessStartInfo(Paths.Program("tools/zelmic-sim/zelmic-sim"), string.Join(" ", flags))
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardInput = true,
            };
            process = Process.Start(start);
            Device = process.StandardOutput.ReadLine();
            if (string.IsNullOrEmpty(Device))
            {
                process.WaitForExit();
                throw new InvalidOperationException("zelmic-sim " + start.Arguments + " exited with status " +
                                                    process.ExitCode);
            }
        }

        /// <summary>A simulator on the line named: "usb", "serial" or "block" (serial in block mode).</summary>
        public static Simulator On(string line, params string[] faults)
        {
            var flags = new System.Collections.Generic.List<string>();
            if (line != "usb")
                flags.Add("--serial");
            if (line == "block")
                flags.Add("--block-mode");
            flags.AddRange(faults);
            return new Simulator(flags.ToArray());
        }

        /// <summary>Open the instrument of a simulator made by <see cref="On"/>.</summary>
        public Instrument Open(string line, int? timeoutMs = null)
        {
            return line == "usb" ? Instrument.OpenUsb(Device, 0, timeoutMs)
                                 : Instrument.OpenSerial(Device, 0, line == "block");
        }

        public void Dispose()
        {
            if (!process.HasExited)
                process.Kill();
            process.WaitForExit();
            process.Dispose();
        }
    }

    /// <summary>The build tree ($ZELMICSPI_DIR) and the source tree ($ZELMICSPI_SOURCE_DIR).</summary>
    static class Paths
    {
        public static readonly string[] Lines = { "usb", "serial", "block" };

        public static string Build
        {
            get { return Required("ZELMICSPI_DIR"); }
        }

        public static string Source
        {
            get { return Required("ZELMICSPI_SOURCE_DIR"); }
        }

        public static string Program(string relative)
        {
            return Path.Combine(Build, relative);
        }

        public static string SourceFile(string relative)
        {
            return Path.Combine(Source, relative);
        }

        static string Required(string variable)
        {
            string value = Environment.GetEnvironmentVariable(variable);
            if (string.IsNullOrEmpty(value))
                throw new InvalidOperationException("$" + variable + " is not set");
            return value;
        }
    }
}
