using System;
using System.Runtime.InteropServices;

namespace Zelmicspi
{
    /// <summary>
    /// The declarations for Linux (and other POSIX systems): one C
    /// convention for every call, the libraries found by their SONAMEs
    /// through Zelmicspi.dll.config.
    /// </summary>
    internal sealed class PosixCalls : NativeCalls
    {
        const CallingConvention Plain = CallingConvention.Cdecl;
        const CallingConvention CxxLinkage = CallingConvention.Cdecl;
        const string LogDataName = NativeNames.LogDataPosix;

        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_TransceiveData(uint handle, byte[] request, uint requestLength,
                                                            [Out] byte[] reply, uint replyCapacity, ref uint received);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_Close(uint handle);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_SetTimeout(uint handle, uint milliseconds);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetIdent(uint handle, out ushort ident);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetSerialNumber(uint handle, out uint serialNumber);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_CallMethod(uint handle, out int result, uint command, byte[] data,
                                                        uint length);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetSerialNumberBox(uint handle, [Out] byte[] serial);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_SetNO2Addition(uint handle, Record7 record);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetNO2Addition(uint handle, out Record7 record);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_SetO2Ref(uint handle, Record7 record);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetO2Ref(uint handle, out Record7 record);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetBoxList(uint handle, out byte leading, [Out] byte[] list,
                                                        uint capacity);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_StartLogging();
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_GetLogLine([Out] ushort[] buffer, uint bufferBytes);
        [DllImport(NativeNames.Library, CallingConvention = Plain)]
        internal static extern int ZELMICSPI_SetLogCallback(IntPtr callback);

        [DllImport(NativeNames.Library, CallingConvention = CxxLinkage, EntryPoint = LogDataName)]
        internal static extern void CxxLogData([MarshalAs(UnmanagedType.LPWStr)] string prefix, byte[] data,
                                            uint length);
        [DllImport(NativeNames.Library, CallingConvention = CxxLinkage, EntryPoint = NativeNames.SimpleRead)]
        internal static extern int CxxSimpleRead(uint handle, uint command, [Out] byte[] buffer, uint bufferSize,
                                              ref uint received);
        [DllImport(NativeNames.Library, CallingConvention = CxxLinkage, EntryPoint = NativeNames.SimpleWrite)]
        internal static extern int CxxSimpleWrite(uint handle, uint command, byte[] data, uint length);
        [DllImport(NativeNames.Library, CallingConvention = CxxLinkage, EntryPoint = NativeNames.SimpleReadWrite)]
        internal static extern int CxxSimpleReadWrite(uint handle, uint command, uint writeFlag, byte[] txData,
                                                   uint txLength, [Out] byte[] rxBuffer, uint rxSize,
                                                   ref uint received);

        [DllImport(NativeNames.Usb, CallingConvention = Plain)]
        internal static extern int QUENVOUSB_Open([MarshalAs(UnmanagedType.LPStr)] string device, uint baud,
                                                  out uint handle);
        [DllImport(NativeNames.Usb, CallingConvention = Plain)]
        internal static extern int QUENVOUSB_Read(uint handle, [Out] byte[] buffer, uint wanted, out uint count);
        [DllImport(NativeNames.Usb, CallingConvention = Plain)]
        internal static extern int QUENVOUSB_Purge(uint handle);
        [DllImport(NativeNames.Usb, CallingConvention = Plain)]
        internal static extern int QUENVOUSB_SetTimeout(uint handle, uint milliseconds);
        [DllImport(NativeNames.Serial, CallingConvention = Plain)]
        internal static extern int QUENVOSERIAL_Open([MarshalAs(UnmanagedType.LPStr)] string device, uint baud,
                                                     out uint handle);
        [DllImport(NativeNames.Serial, CallingConvention = Plain)]
        internal static extern int QUENVOSERIAL_SetBlockmode(int on);
        [DllImport(NativeNames.Serial, CallingConvention = Plain)]
        internal static extern int QUENVOSERIAL_IsBlockmode();

        public override int TransceiveData(uint handle, byte[] request, uint requestLength, byte[] reply,
                                           uint replyCapacity, ref uint received)
        {
            return ZELMICSPI_TransceiveData(handle, request, requestLength, reply, replyCapacity, ref received);
        }
        public override int Close(uint handle) { return ZELMICSPI_Close(handle); }
        public override int SetTimeout(uint handle, uint milliseconds)
        {
            return ZELMICSPI_SetTimeout(handle, milliseconds);
        }
        public override int GetIdent(uint handle, out ushort ident) { return ZELMICSPI_GetIdent(handle, out ident); }
        public override int GetSerialNumber(uint handle, out uint serialNumber)
        {
            return ZELMICSPI_GetSerialNumber(handle, out serialNumber);
        }
        public override int CallMethod(uint handle, out int result, uint command, byte[] data, uint length)
        {
            return ZELMICSPI_CallMethod(handle, out result, command, data, length);
        }
        public override int GetSerialNumberBox(uint handle, byte[] serial)
        {
            return ZELMICSPI_GetSerialNumberBox(handle, serial);
        }
        public override int SetNO2Addition(uint handle, Record7 record)
        {
            return ZELMICSPI_SetNO2Addition(handle, record);
        }
        public override int GetNO2Addition(uint handle, out Record7 record)
        {
            return ZELMICSPI_GetNO2Addition(handle, out record);
        }
        public override int SetO2Ref(uint handle, Record7 record) { return ZELMICSPI_SetO2Ref(handle, record); }
        public override int GetO2Ref(uint handle, out Record7 record) { return ZELMICSPI_GetO2Ref(handle, out record); }
        public override int GetBoxList(uint handle, out byte leading, byte[] list, uint capacity)
        {
            return ZELMICSPI_GetBoxList(handle, out leading, list, capacity);
        }
        public override int StartLogging() { return ZELMICSPI_StartLogging(); }
        public override int GetLogLine(ushort[] buffer, uint bufferBytes)
        {
            return ZELMICSPI_GetLogLine(buffer, bufferBytes);
        }
        public override int SetLogCallback(IntPtr callback) { return ZELMICSPI_SetLogCallback(callback); }
        public override void LogData(string prefix, byte[] data, uint length) { CxxLogData(prefix, data, length); }
        public override int SimpleRead(uint handle, uint command, byte[] buffer, uint bufferSize, ref uint received)
        {
            return CxxSimpleRead(handle, command, buffer, bufferSize, ref received);
        }
        public override int SimpleWrite(uint handle, uint command, byte[] data, uint length)
        {
            return CxxSimpleWrite(handle, command, data, length);
        }
        public override int SimpleReadWrite(uint handle, uint command, uint writeFlag, byte[] txData, uint txLength,
                                            byte[] rxBuffer, uint rxSize, ref uint received)
        {
            return CxxSimpleReadWrite(handle, command, writeFlag, txData, txLength, rxBuffer, rxSize, ref received);
        }
        public override int UsbOpen(string device, uint baud, out uint handle)
        {
            return QUENVOUSB_Open(device, baud, out handle);
        }
        public override int UsbRead(uint handle, byte[] buffer, uint wanted, out uint count)
        {
            return QUENVOUSB_Read(handle, buffer, wanted, out count);
        }
        public override int UsbPurge(uint handle) { return QUENVOUSB_Purge(handle); }
        public override int UsbSetTimeout(uint handle, uint milliseconds)
        {
            return QUENVOUSB_SetTimeout(handle, milliseconds);
        }
        public override int SerialOpen(string device, uint baud, out uint handle)
        {
            return QUENVOSERIAL_Open(device, baud, out handle);
        }
        public override int SerialSetBlockmode(int on) { return QUENVOSERIAL_SetBlockmode(on); }
        public override int SerialIsBlockmode() { return QUENVOSERIAL_IsBlockmode(); }
    }
}
