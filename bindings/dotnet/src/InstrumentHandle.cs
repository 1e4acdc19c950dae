using System;
using System.Runtime.InteropServices;

namespace Zelmicspi
{
    /// <summary>
    /// A device handle as a SafeHandle: the runtime's critical finalizer
    /// closes a connection an application forgot to dispose of, so that the
    /// device (which the transports lock exclusively) and its handle number
    /// are free again.
    /// </summary>
    internal sealed class InstrumentHandle : SafeHandle
    {
        static readonly IntPtr Unset = new IntPtr(-1);

        readonly uint number;
        readonly Action released;

        /// <summary>What ZELMICSPI_Close returned, once the handle is released.</summary>
        public int CloseResult { get; private set; }

        public InstrumentHandle(uint number, Action released) : base(Unset, true)
        {
            this.number = number;
            this.released = released;
            SetHandle(new IntPtr(number));
        }

        /// <summary>The handle number the library knows the connection by.</summary>
        public uint Number { get { return number; } }

        public override bool IsInvalid { get { return handle == Unset; } }

        protected override bool ReleaseHandle()
        {
            CloseResult = NativeCalls.Current.Close(number);
            if (released != null)
                released();
            // A failing close is reported by Dispose; the handle is gone all the same.
            return true;
        }
    }
}
