using System;
using System.Runtime.InteropServices;

namespace Zelmicspi
{
    /// <summary>An NO2-addition or O2-reference record: 7 bytes, passed by value.</summary>
    [StructLayout(LayoutKind.Sequential, Size = 7)]
    internal struct Record7
    {
        public byte B0, B1, B2, B3, B4, B5, B6;

        public static Record7 From(byte[] bytes)
        {
            return new Record7 { B0 = bytes[0], B1 = bytes[1], B2 = bytes[2], B3 = bytes[3],
                                 B4 = bytes[4], B5 = bytes[5], B6 = bytes[6] };
        }

        public byte[] ToArray()
        {
            return new[] { B0, B1, B2, B3, B4, B5, B6 };
        }
    }

    /// <summary>
    /// Every native call the binding makes, behind one face: the declarations
    /// differ per system (calling convention, LogData's name), so the one in
    /// use is chosen once, at run time.
    /// </summary>
    internal abstract class NativeCalls
    {
        public static readonly NativeCalls Current = ForThisSystem();

        public static bool IsWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        static NativeCalls ForThisSystem()
        {
            // One set serves 32- and 64-bit Windows: x64 has a single
            // convention, so StdCall there is the same as Cdecl.
            if (IsWindows)
                return new WindowsCalls();
            return new PosixCalls();
        }

        public abstract int TransceiveData(uint handle, byte[] request, uint requestLength, byte[] reply,
                                           uint replyCapacity, ref uint received);
        public abstract int Close(uint handle);
        public abstract int SetTimeout(uint handle, uint milliseconds);
        public abstract int GetIdent(uint handle, out ushort ident);
        public abstract int GetSerialNumber(uint handle, out uint serialNumber);
        public abstract int CallMethod(uint handle, out int result, uint command, byte[] data, uint length);
        public abstract int GetSerialNumberBox(uint handle, byte[] serial);
        public abstract int SetNO2Addition(uint handle, Record7 record);
        public abstract int GetNO2Addition(uint handle, out Record7 record);
        public abstract int SetO2Ref(uint handle, Record7 record);
        public abstract int GetO2Ref(uint handle, out Record7 record);
        public abstract int GetBoxList(uint handle, out byte leading, byte[] list, uint capacity);
        public abstract int StartLogging();
        public abstract int GetLogLine(ushort[] buffer, uint bufferBytes);
        public abstract int SetLogCallback(IntPtr callback);
        public abstract void LogData(string prefix, byte[] data, uint length);
        public abstract int SimpleRead(uint handle, uint command, byte[] buffer, uint bufferSize, ref uint received);
        public abstract int SimpleWrite(uint handle, uint command, byte[] data, uint length);
        public abstract int SimpleReadWrite(uint handle, uint command, uint writeFlag, byte[] txData, uint txLength,
                                            byte[] rxBuffer, uint rxSize, ref uint received);
        public abstract int UsbOpen(string device, uint baud, out uint handle);
        public abstract int UsbRead(uint handle, byte[] buffer, uint wanted, out uint count);
        public abstract int UsbPurge(uint handle);
        public abstract int UsbSetTimeout(uint handle, uint milliseconds);
        public abstract int SerialOpen(string device, uint baud, out uint handle);
        public abstract int SerialSetBlockmode(int on);
        public abstract int SerialIsBlockmode();
    }
}
