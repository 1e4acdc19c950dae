using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

namespace Zelmicspi.Tests
{
    /// <summary>
    /// The binding's tables against the sources they copy: the native
    /// declarations against the DLLs' .def files and the Linux export maps
    /// (the Windows side cannot be loaded here), the result names against the
    /// tool's, the trace line and time-out against the library's.
    /// </summary>
    public static class Tables
    {
        internal sealed class Declaration
        {
            public string Method, Library, EntryPoint;
            public CallingConvention Convention;
            public int StackBytesOnWin32;
        }

        internal static List<Declaration> Declarations(Type calls)
        {
            var found = new List<Declaration>();
            foreach (var method in calls.GetMethods(BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public))
            {
                var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute), false)
                    .FirstOrDefault();
                if (import == null)
                    continue;
                found.Add(new Declaration
                {
                    Method = method.Name,
                    Library = import.Value,
                    EntryPoint = import.EntryPoint ?? method.Name,
                    Convention = import.CallingConvention,
                    StackBytesOnWin32 = method.GetParameters().Sum(p => StackBytes(p.ParameterType)),
                });
            }
            return found;
        }

        // What an argument takes on a 32-bit stack: a pointer 4 bytes, a value
        // its size rounded up to 4 (the 7-byte record 8).
        static int StackBytes(Type type)
        {
            if (type.IsByRef || type.IsArray || type == typeof(string) || type == typeof(IntPtr))
                return 4;
            return (Marshal.SizeOf(type) + 3) / 4 * 4;
        }

        /// <summary>The export lines of a .def file (aliases as "name=target").</summary>
        internal static List<string> DefExports(string relative)
        {
            string text = File.ReadAllText(Paths.SourceFile(relative));
            return text.Substring(text.IndexOf("EXPORTS", StringComparison.Ordinal) + 7)
                .Split('\n').Select(l => l.Trim()).Where(l => l.Length > 0 && !l.StartsWith(";")).ToList();
        }

        internal static readonly Dictionary<string, string[]> DefFiles = new Dictionary<string, string[]>
        {
            { NativeNames.Library, new[] { "src/platform/win32/zelmicspi.def", "src/platform/win32/zelmicspi-x64.def" } },
            { NativeNames.Usb, new[] { "drivers/win32/quenvoUSB.def", "drivers/win32/quenvoUSB-x64.def" } },
            { NativeNames.Serial, new[] { "drivers/win32/quenvoSerial.def", "drivers/win32/quenvoSerial-x64.def" } },
        };

        [Test]
        public static void WindowsDeclarationsMatchTheDefFiles()
        {
            var declarations = Declarations(typeof(WindowsCalls));
            foreach (var d in declarations)
            {
                string what = d.Method + " (" + d.EntryPoint + ")";
                // On x86 a __stdcall export's .def line carries its stack bytes;
                // a __cdecl one has none (its symbol has no @N to match).
                string expected = d.Convention == CallingConvention.StdCall ? d.EntryPoint + "@" + d.StackBytesOnWin32
                                                                           : d.EntryPoint;
                Assert.True(d.Convention == CallingConvention.StdCall || d.Convention == CallingConvention.Cdecl, what);
                Assert.True(DefExports(DefFiles[d.Library][0]).Contains(expected),
                            what + ": " + expected + " in " + DefFiles[d.Library][0]);
                Assert.True(DefExports(DefFiles[d.Library][1]).Contains(d.EntryPoint),
                            what + ": " + d.EntryPoint + " in " + DefFiles[d.Library][1]);
            }
            // The binding declares every call of the library: the .def's
            // exports but the Microsoft compiler's aliases of the C++ calls.
            var library = DefExports(DefFiles[NativeNames.Library][0]).Where(e => !e.StartsWith("?"))
                .Select(e => e.Split('@')[0]);
            var declared = declarations.Where(d => d.Library == NativeNames.Library).Select(d => d.EntryPoint);
            Assert.Equal(string.Join(" ", library.OrderBy(n => n)), string.Join(" ", declared.OrderBy(n => n)),
                         "the library's 19 calls");
            var cxx = declarations.Where(d => d.Convention == CallingConvention.Cdecl).Select(d => d.Method);
            Assert.Equal("CxxLogData CxxSimpleRead CxxSimpleReadWrite CxxSimpleWrite", string.Join(" ", cxx.OrderBy(n => n)),
                         "only the four C++-linkage calls are __cdecl");
        }

        [Test]
        public static void PosixDeclarationsMatchTheExportMaps()
        {
            var maps = new Dictionary<string, string>
            {
                { NativeNames.Library, "src/zelmicspi.map" },
                { NativeNames.Usb, "drivers/quenvoUSB.map" },
                { NativeNames.Serial, "drivers/quenvoSerial.map" },
            };
            var posix = Declarations(typeof(PosixCalls));
            foreach (var d in posix)
            {
                string script = File.ReadAllText(Paths.SourceFile(maps[d.Library]));
                string global = script.Substring(script.IndexOf("global:", StringComparison.Ordinal));
                global = global.Substring(0, global.IndexOf("local:", StringComparison.Ordinal));
                var patterns = Regex.Matches(global, @"([\w*]+);").Cast<Match>().Select(m => m.Groups[1].Value);
                Assert.True(patterns.Any(p => Regex.IsMatch(d.EntryPoint, "^" + Regex.Escape(p).Replace(@"\*", ".*") + "$")),
                            d.EntryPoint + " exported by " + maps[d.Library]);
                Assert.Equal(CallingConvention.Cdecl, d.Convention, d.Method + "'s convention");
            }
            Assert.Equal(string.Join(" ", Declarations(typeof(WindowsCalls)).Select(d => d.Method).OrderBy(n => n)),
                         string.Join(" ", posix.Select(d => d.Method).OrderBy(n => n)), "the same calls on both systems");
        }

        [Test]
        public static void ResultNamesAreTheHeaders()
        {
            string header = File.ReadAllText(Paths.SourceFile("include/zelmicspi.h")) +
                            File.ReadAllText(Paths.SourceFile("drivers/include/quenvo.h"));
            var constants = Regex.Matches(header, @"#define\s+(\w+)\s+\(?(-?\d+)\)?").Cast<Match>()
                .ToDictionary(m => m.Groups[1].Value, m => int.Parse(m.Groups[2].Value));
            // The entries of ZELMICSPI_RESULT_CODES and QUENVO_ERROR_CODES.
            var listed = Regex.Matches(header, @"^\s+X\(((?:ZELMICSPI_OK|ZELMICSPI_ERR_\w+|QUENVO_ERR_\w+)),\s*""([^""]*)""\)",
                                       RegexOptions.Multiline)
                .Cast<Match>()
                .ToDictionary(m => constants[m.Groups[1].Value], m => m.Groups[2].Value);
            Assert.Equal(14, listed.Count, "the headers' names found");
            foreach (var pair in listed)
                Assert.Equal(pair.Value, Results.NameOf(pair.Key), "the name of " + pair.Key);
            Assert.Equal(listed.Count, Results.Names.Count, "no name the headers lack");
        }

        [Test]
        public static void TimedOutLineAndDefaultTimeOutAreTheLibrarys()
        {
            string texts = File.ReadAllText(Paths.SourceFile("common/trace_texts/trace_texts.h"));
            Assert.True(texts.Contains("lead_timeout[] = \"" + Trace.TimedOutLine + "\";"), "the time-out line");
            string usb = File.ReadAllText(Paths.SourceFile("drivers/include/quenvoUSB.h"));
            Assert.True(usb.Contains("#define QUENVOUSB_DEFAULT_TIMEOUT_MS " + Instrument.DefaultTimeoutMs + "u"),
                        "the default time-out");
        }
    }
}
