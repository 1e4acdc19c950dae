using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;

namespace Zelmicspi.Tests
{
    /// <summary>
    /// The Windows DLLs of a cross build against what the binding asks of
    /// them: every name its Windows declarations give is in the export table
    /// of its DLL (read here from the PE file itself), and the convention each
    /// declares is the one the DLL was linked with (its .def: a __stdcall
    /// export's line carries @N, the stack bytes the binding passes).
    /// </summary>
    static class WindowsExports
    {
        /// <summary>Check the DLLs given (zelmicspi.dll and the transports' of one cross build).</summary>
        public static int Check(string[] dlls)
        {
            var byLibrary = dlls.ToDictionary(path => Path.GetFileNameWithoutExtension(path), StringComparer.OrdinalIgnoreCase);
            int passed = 0, failed = 0;
            foreach (var d in Tables.Declarations(typeof(WindowsCalls)))
            {
                string dll;
                if (!byLibrary.TryGetValue(d.Library, out dll))
                {
                    Console.Error.WriteLine("exports: no " + d.Library + ".dll among " + string.Join(" ", dlls));
                    return 2;
                }
                string what = d.Library + ".dll " + d.EntryPoint + " (" + d.Convention + ", " + d.StackBytesOnWin32 + " bytes)";
                bool x86 = Machine(dll) == 0x14C;
                var lines = Tables.DefExports(Tables.DefFiles[d.Library][x86 ? 0 : 1]);
                bool exported = ExportNames(dll).Contains(d.EntryPoint);
                bool convention = !x86 || lines.Contains(d.Convention == System.Runtime.InteropServices.CallingConvention.StdCall
                                                             ? d.EntryPoint + "@" + d.StackBytesOnWin32 : d.EntryPoint);
                if (exported && convention)
                {
                    ++passed;
                    Console.WriteLine("ok   " + what);
                }
                else
                {
                    ++failed;
                    Console.WriteLine("FAIL " + what + (exported ? "" : ": not exported") + (convention ? "" : ": another convention"));
                }
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }

        static ushort Machine(string path)
        {
            byte[] image = File.ReadAllBytes(path);
            return BitConverter.ToUInt16(image, BitConverter.ToInt32(image, 0x3C) + 4);
        }

        /// <summary>The names in a PE file's export table.</summary>
        static HashSet<string> ExportNames(string path)
        {
            byte[] image = File.ReadAllBytes(path);
            int pe = BitConverter.ToInt32(image, 0x3C);
            int sections = BitConverter.ToUInt16(image, pe + 6);
            int optionalSize = BitConverter.ToUInt16(image, pe + 20);
            int optional = pe + 24;
            bool plus = BitConverter.ToUInt16(image, optional) == 0x20B;
            uint exportRva = BitConverter.ToUInt32(image, optional + (plus ? 112 : 96));
            int table = optional + optionalSize;
            Func<uint, int> offset = rva =>
            {
                for (int s = 0; s < sections; ++s)
                {
                    int header = table + 40 * s;
                    uint virtualSize = BitConverter.ToUInt32(image, header + 8);
                    uint address = BitConverter.ToUInt32(image, header + 12);
                    uint raw = BitConverter.ToUInt32(image, header + 20);
                    if (rva >= address && rva < address + Math.Max(virtualSize, BitConverter.ToUInt32(image, header + 16)))
                        return (int)(rva - address + raw);
                }
                throw new InvalidDataException(path + ": no section holds RVA 0x" + rva.ToString("X"));
            };
            int directory = offset(exportRva);
            int count = (int)BitConverter.ToUInt32(image, directory + 24);
            int names = offset(BitConverter.ToUInt32(image, directory + 32));
            var found = new HashSet<string>();
            for (int i = 0; i < count; ++i)
            {
                int start = offset(BitConverter.ToUInt32(image, names + 4 * i)), end = start;
                while (image[end] != 0)
                    ++end;
                found.Add(System.Text.Encoding.ASCII.GetString(image, start, end - start));
            }
            return found;
        }
    }
}
