using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Zelmicspi.Tests
{
    /// <summary>
    /// Writes the binding's Windows declarations as the C table that
    /// conventions_host.c calls through on 32-bit Windows: per call its DLL,
    /// name, convention and the 32-bit words the binding pushes.
    /// </summary>
    static class DeclaredCalls
    {
        public static int Write(string path)
        {
            var methods = typeof(WindowsCalls).GetMethods(BindingFlags.Static | BindingFlags.NonPublic)
                .Where(m => m.GetCustomAttributes(typeof(DllImportAttribute), false).Length > 0);
            using (var file = new StreamWriter(path))
            {
                file.WriteLine("/* Written by ZelmicspiTests.exe declared-calls from the binding's WindowsCalls. */");
                file.WriteLine("static const struct declared_call declared[] = {");
                foreach (var method in methods)
                {
                    var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute), false)[0];
                    var words = method.GetParameters().SelectMany(p => Words(p)).ToList();
                    file.WriteLine("    {\"" + import.Value + ".dll\", \"" + (import.EntryPoint ?? method.Name) + "\", " +
                                   (import.CallingConvention == CallingConvention.StdCall ? 1 : 0) + ", " + words.Count +
                                   ", {" + (words.Count > 0 ? string.Join(", ", words) : "ZERO_ARG") + "}},");
                }
                file.WriteLine("};");
            }
            return 0;
        }

        static string[] Words(ParameterInfo parameter)
        {
            System.Type type = parameter.ParameterType;
            if (type.IsByRef || type.IsArray || type == typeof(string) || type == typeof(System.IntPtr))
                return new[] { "POINTER_ARG" };
            if (parameter.Name == "handle")
                return new[] { "HANDLE_ARG" };
            return Enumerable.Repeat("ZERO_ARG", (Marshal.SizeOf(type) + 3) / 4).ToArray();
        }
    }
}
