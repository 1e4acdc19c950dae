namespace Zelmicspi
{
    /// <summary>
    /// The one table of the native names the binding asks for: the libraries
    /// and the exported symbols whose name differs from the call's. A test
    /// checks each against the DLLs' .def files and the Linux export maps.
    /// </summary>
    internal static class NativeNames
    {
        // The libraries, as DllImport names them: Windows finds zelmicspi.dll
        // and its transports' DLLs by these names, Mono on Linux maps them to
        // the SONAMEs (Zelmicspi.dll.config).
        public const string Library = "zelmicspi";
        public const string Usb = "quenvoUSB";
        public const string Serial = "quenvoSerial";

        // The four C++-linkage calls, by GCC's mangled names. Only LogData
        // differs between the systems: its text type is char16_t on Linux and
        // wchar_t on Windows. The Windows DLLs (32- and 64-bit) export GCC's
        // names beside the Microsoft compiler's, and GCC's are the same on
        // both architectures.
        public const string LogDataPosix = "_Z7LogDataPKDsPKhj";
        public const string LogDataWindows = "_Z7LogDataPKwPKhj";
        public const string SimpleRead = "_Z10SimpleReadjjPhjPj";
        public const string SimpleWrite = "_Z11SimpleWritejjPKhj";
        public const string SimpleReadWrite = "_Z15SimpleReadWritejjjPKhjPhjPj";
    }
}
