using System;
using System.IO;

namespace Zelmicspi
{
    /// <summary>
    /// The library's trace: the latest line, the trace file and lines of your
    /// own. Exchanges and typed calls leave lines (a prefix such as
    /// <c>&gt;&gt;&gt;</c> or <c>III</c>, then the bytes in hex, at most 10 a
    /// line). The latest line is always kept; after <see cref="StartFile"/>
    /// every line is also appended to <c>zelmicLog.txt</c> in the temporary
    /// directory, for the rest of the process. The trace is the process's:
    /// lines of every instrument and thread go to it.
    /// </summary>
    public static class Trace
    {
        /// <summary>The trace file's name, in the temporary directory.</summary>
        public const string FileName = "zelmicLog.txt";

        // A line is cut at 255 UTF-16 code units; one more for the terminator.
        const int LineUnits = 256;

        // The USB link's line when no reply began within the time-out (a test
        // keeps it the library's).
        internal const string TimedOutLine = "+++ read frame header identifier 0x22 failed (timeout)";

        /// <summary>The latest trace line, without its terminator ("" before the first).</summary>
        public static string LastLine
        {
            get
            {
                var units = new ushort[LineUnits];
                NativeCalls.Current.GetLogLine(units, 2 * LineUnits);
                var text = new char[LineUnits];
                int length = 0;
                while (length < LineUnits && units[length] != 0)
                {
                    text[length] = (char)units[length];
                    ++length;
                }
                return new string(text, 0, length);
            }
        }

        /// <summary>Whether the latest line is the USB link's: no reply in time.</summary>
        internal static bool SaysReplyTimedOut()
        {
            // A line without bytes is its text and a space.
            return LastLine.TrimEnd(' ') == TimedOutLine;
        }

        /// <summary>
        /// Where the trace file is (or will be) written, as the library picks
        /// it: <c>$TMPDIR</c> (else <c>/tmp</c>) on POSIX systems, the
        /// directory <c>GetTempPathW</c> names on Windows.
        /// </summary>
        public static string FilePath
        {
            get
            {
                if (NativeCalls.IsWindows)
                    return Path.Combine(Path.GetTempPath(), FileName);
                string directory = Environment.GetEnvironmentVariable("TMPDIR");
                return Path.Combine(string.IsNullOrEmpty(directory) ? "/tmp" : directory, FileName);
            }
        }

        /// <summary>
        /// Start the trace file and return its path. An earlier file of that
        /// name is deleted; every later line of the process is appended to it
        /// (there is no call to stop). Each line costs an open, an append and a
        /// close, which slows exchanges down noticeably.
        /// </summary>
        /// <returns>the file's path, as <see cref="FilePath"/></returns>
        public static string StartFile()
        {
            NativeCalls.Current.StartLogging();
            return FilePath;
        }

        /// <summary>
        /// Add trace lines of your own: <paramref name="prefix"/>, then
        /// <paramref name="data"/> in hex, at most 10 bytes a line, each line
        /// starting with the prefix. At least one line is always written.
        /// </summary>
        /// <param name="prefix">the text each line starts with, or null for none</param>
        /// <param name="data">the bytes, or null for none</param>
        /// <exception cref="ArgumentException">the prefix holds a NUL character, where the library would end it</exception>
        public static void Log(string prefix, byte[] data = null)
        {
            if (prefix != null && prefix.IndexOf('\0') >= 0)
                throw new ArgumentException("the prefix holds a NUL character, where the library would end it",
                                            "prefix");
            byte[] payload = data != null && data.Length > 0 ? data : null;
            NativeCalls.Current.LogData(prefix, payload, payload == null ? 0u : (uint)payload.Length);
        }

        /// <summary>
        /// Store a pointer-sized value in the library's callback slot. The
        /// library never calls it: the slot exists for applications built
        /// against it. Read lines with <see cref="LastLine"/> instead.
        /// </summary>
        /// <param name="callback">any value, IntPtr.Zero included</param>
        public static void SetLogCallback(IntPtr callback)
        {
            NativeCalls.Current.SetLogCallback(callback);
        }
    }
}
