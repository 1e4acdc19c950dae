using System;

namespace Zelmicspi
{
    /// <summary>The link an instrument is reached over.</summary>
    public enum Link
    {
        /// <summary>USB framing, through the quenvoUSB transport.</summary>
        Usb,
        /// <summary>An RS-232 line, through the quenvoSerial transport.</summary>
        Serial,
    }

    /// <summary>
    /// An open connection to the instrument, from <see cref="OpenUsb"/> or
    /// <see cref="OpenSerial"/>, identified on open. Dispose of it (a
    /// <c>using</c> block) to close it; one that is never disposed of is closed
    /// by its finalizer.
    /// <para>
    /// Every call throws a <see cref="ZelmicspiException"/> subclass when the
    /// library reports a failure, <see cref="ArgumentException"/> (or a
    /// subclass) for input the library would not take, before anything is
    /// sent, and <see cref="ObjectDisposedException"/> once closed.
    /// </para>
    /// <para>
    /// A late reply is never taken for the next call's: over USB, after a
    /// failure whose reply may still be on its way (-1, -2, -3 or -6), the call
    /// waits until the line has been quiet for the time-out (at least 500 ms),
    /// discards what came and only then throws. A serial line needs none: its
    /// transport discards stale input at every exchange.
    /// </para>
    /// <para>
    /// Threads: an instrument may be shared. Its calls, raw
    /// <see cref="Transceive"/> exchanges included (which the library itself
    /// does not serialise), run one at a time, and <see cref="Dispose"/> waits
    /// for a call under way. The identity command requests carry is one per
    /// process: whatever the latest <see cref="Identify"/> of any instrument read.
    /// </para>
    /// </summary>
    public sealed class Instrument : IDisposable
    {
        /// <summary>The USB transport's read time-out until <see cref="SetTimeout"/> changes it.</summary>
        public const int DefaultTimeoutMs = 1000;

        /// <summary>The most entries <see cref="BoxList"/> takes room for, as the zelmic tool allows.</summary>
        public const int MaxBoxCapacity = 32767;

        const int RecordSize = 7;
        const int BoxSerialSize = 4;
        const uint MaxLength = uint.MaxValue;
        // Quiet means no byte for one time-out, and never less than half a
        // second: an instrument that missed a short time-out is seldom much
        // later than that. A line that never goes quiet is given up on.
        const int LeastQuietMs = 500;
        const int MostQuietRounds = 20;

        // Block mode is one switch for the whole serial transport: the open
        // serial instruments of a process must all agree on it, or switching
        // it for one would break the others' exchanges.
        static readonly object serialGate = new object();
        static readonly int[] serialOpen = new int[2];

        static NativeCalls Native { get { return NativeCalls.Current; } }

        readonly object gate = new object();
        readonly InstrumentHandle handle;
        int timeoutMs = DefaultTimeoutMs;

        Instrument(uint number, string device, Link link, bool blockMode)
        {
            Device = device;
            Link = link;
            BlockMode = blockMode;
            Action released = null;
            if (link == Link.Serial)
                released = () => { lock (serialGate) --serialOpen[blockMode ? 1 : 0]; };
            handle = new InstrumentHandle(number, released);
        }

        /// <summary>The path the instrument was opened with.</summary>
        public string Device { get; private set; }

        /// <summary>USB or serial.</summary>
        public Link Link { get; private set; }

        /// <summary>Whether a serial instrument was opened in block mode.</summary>
        public bool BlockMode { get; private set; }

        /// <summary>The ident the latest <see cref="Identify"/> read.</summary>
        public ushort Ident { get; private set; }

        /// <summary>The serial number the latest <see cref="Identify"/> read.</summary>
        public uint SerialNumber { get; private set; }

        /// <summary>True once disposed of.</summary>
        public bool IsClosed { get { return handle.IsClosed; } }

        /// <summary>The device handle the library knows the connection by.</summary>
        public uint Handle
        {
            get { lock (gate) return Live(); }
        }

        // ---- opening and closing ---------------------------------------------

        /// <summary>
        /// Open the instrument on a USB line (a tty path; on Windows <c>COM3</c>)
        /// and identify it.
        /// </summary>
        /// <param name="device">the device's path</param>
        /// <param name="baud">the baud rate, 0 for 115200</param>
        /// <param name="timeoutMs">the read time-out, null for the transport's 1000 ms</param>
        /// <returns>the identified instrument</returns>
        /// <exception cref="TransportException">the device can't be opened (<see cref="TransportException.Device"/> names it)</exception>
        /// <exception cref="ZelmicspiException">the identification failed; the line is closed again</exception>
        public static Instrument OpenUsb(string device, int baud = 0, int? timeoutMs = null)
        {
            CheckDevice(device);
            uint rate = Count(baud, "baud");
            uint? timeout = timeoutMs.HasValue ? Count(timeoutMs.Value, "timeoutMs") : (uint?)null;
            uint number;
            int result = Native.UsbOpen(device, rate, out number);
            if (result != Results.Ok)
                throw Results.ErrorFor(result, "opening USB device " + device + " (QUENVOUSB_Open)", device);
            var instrument = new Instrument(number, device, Link.Usb, false);
            try
            {
                if (timeout.HasValue)
                    instrument.SetTimeout((int)timeout.Value);
                instrument.IdentifyOnce(false);
            }
            catch
            {
                // Opening the line again discards what came late: no need
                // to wait for it to go quiet.
                instrument.handle.Dispose();
                throw;
            }
            return instrument;
        }

        /// <summary>
        /// Open the instrument on an RS-232 line (a tty path; on Windows
        /// <c>COM3</c>) and identify it. Block mode is one switch for the
        /// whole process: opening in one mode while a serial instrument is
        /// open in the other throws <see cref="InvalidOperationException"/>.
        /// </summary>
        /// <param name="device">the device's path</param>
        /// <param name="baud">the baud rate, 0 for 115200</param>
        /// <param name="blockMode">the serial transport's block mode</param>
        /// <returns>the identified instrument</returns>
        /// <exception cref="TransportException">the device can't be opened</exception>
        /// <exception cref="ZelmicspiException">the identification failed; the line is closed again</exception>
        public static Instrument OpenSerial(string device, int baud = 0, bool blockMode = false)
        {
            CheckDevice(device);
            uint rate = Count(baud, "baud");
            Instrument instrument;
            lock (serialGate)
            {
                int other = serialOpen[blockMode ? 0 : 1];
                if (other > 0)
                    throw new InvalidOperationException(
                        "block mode is one switch for the whole process and " + other +
                        " serial instrument(s) are open with blockMode=" + !blockMode);
                Native.SerialSetBlockmode(blockMode ? 1 : 0);
                uint number;
                int result = Native.SerialOpen(device, rate, out number);
                if (result != Results.Ok)
                    throw Results.ErrorFor(result, "opening serial device " + device + " (QUENVOSERIAL_Open)",
                                           device);
                ++serialOpen[blockMode ? 1 : 0];
                instrument = new Instrument(number, device, Link.Serial, blockMode);
            }
            try
            {
                instrument.IdentifyOnce(false);
            }
            catch
            {
                instrument.handle.Dispose();
                throw;
            }
            return instrument;
        }

        /// <summary>
        /// Close the connection, waiting for a call under way on another
        /// thread. Closing twice does nothing.
        /// </summary>
        /// <exception cref="TransportException">the transport reported a failure; the instrument is closed all the same</exception>
        public void Dispose()
        {
            lock (gate)
            {
                if (handle.IsClosed)
                    return;
                handle.Dispose();
            }
            if (handle.CloseResult != Results.Ok)
                throw Results.ErrorFor(handle.CloseResult, "closing the device (ZELMICSPI_Close)");
        }

        /// <summary>The instrument as the tool would describe it.</summary>
        /// <returns>link, device, handle and identity</returns>
        public override string ToString()
        {
            string mode = BlockMode ? " block mode" : "";
            string state = IsClosed ? "closed" : "handle 0x" + handle.Number.ToString("X");
            return "Instrument " + Link.ToString().ToLowerInvariant() + mode + " " + Device + " " + state +
                   " ident 0x" + Ident.ToString("X4") + " serial number " + SerialNumber;
        }

        // ---- link ------------------------------------------------------------

        /// <summary>
        /// Exchange one raw request and return the reply, at most
        /// <paramref name="capacity"/> bytes (a longer one is cut). On a serial
        /// line out of block mode a command request is rewritten in a copy, as
        /// the library does for every command.
        /// </summary>
        /// <param name="request">the bytes to send</param>
        /// <param name="capacity">the most reply bytes to keep</param>
        /// <returns>the reply</returns>
        public byte[] Transceive(byte[] request, int capacity)
        {
            CheckData(request, "request");
            uint room = Count(capacity, "capacity");
            var reply = new byte[Math.Max(capacity, 1)];
            uint received = 0;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.TransceiveData(number, request, (uint)request.Length, reply, room, ref received),
                      "exchanging a raw request (ZELMICSPI_TransceiveData)");
            }
            return Cut(reply, Math.Min(received, room));
        }

        /// <summary>
        /// Set the USB read time-out (default 1000 ms). A serial line keeps the
        /// library's own time-outs (1 s, 10 s in block mode): there this does nothing.
        /// </summary>
        /// <param name="milliseconds">the read time-out</param>
        public void SetTimeout(int milliseconds)
        {
            uint value = Count(milliseconds, "milliseconds");
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SetTimeout(number, value), "setting the time-out (ZELMICSPI_SetTimeout)");
                timeoutMs = milliseconds;
            }
        }

        /// <summary>
        /// Discard what waits in both directions of a USB line, the bytes the
        /// transport read ahead included. A serial line needs none (its
        /// transport discards stale input before every exchange): there this
        /// does nothing.
        /// </summary>
        public void Purge()
        {
            lock (gate)
            {
                uint number = Live();
                if (Link == Link.Usb)
                    Check(number, Native.UsbPurge(number), "purging the line (QUENVOUSB_Purge)");
            }
        }

        // ---- identification ----------------------------------------------------

        /// <summary>
        /// Ask the instrument for its ident and serial number, keep them in
        /// <see cref="Ident"/> and <see cref="SerialNumber"/>, and make them the
        /// identity every later command request of the process carries.
        /// </summary>
        /// <returns>the identity</returns>
        public Identity Identify()
        {
            return IdentifyOnce(true);
        }

        Identity IdentifyOnce(bool settle)
        {
            lock (gate)
            {
                uint number = Live();
                ushort ident;
                uint serialNumber;
                Check(number, Native.GetIdent(number, out ident), "reading the ident (ZELMICSPI_GetIdent)", settle);
                Check(number, Native.GetSerialNumber(number, out serialNumber),
                      "reading the serial number (ZELMICSPI_GetSerialNumber)", settle);
                Ident = ident;
                SerialNumber = serialNumber;
                return new Identity(ident, serialNumber);
            }
        }

        // ---- typed settings ------------------------------------------------------

        /// <summary>The box serial number (command 0x2100): 4 bytes as they arrive.</summary>
        /// <returns>4 bytes</returns>
        public byte[] BoxSerial()
        {
            var serial = new byte[BoxSerialSize];
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.GetSerialNumberBox(number, serial),
                      "reading the box serial number (ZELMICSPI_GetSerialNumberBox)");
            }
            return serial;
        }

        /// <summary>The NO2-addition record (command 0x2506).</summary>
        /// <returns>7 bytes</returns>
        public byte[] No2Addition()
        {
            Record7 record;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.GetNO2Addition(number, out record),
                      "reading the NO2 addition (ZELMICSPI_GetNO2Addition)");
            }
            return record.ToArray();
        }

        /// <summary>Write the NO2-addition record.</summary>
        /// <param name="record">exactly 7 bytes</param>
        public void SetNo2Addition(byte[] record)
        {
            Record7 value = RecordOf(record, "record");
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SetNO2Addition(number, value),
                      "writing the NO2 addition (ZELMICSPI_SetNO2Addition)");
            }
        }

        /// <summary>The O2-reference record (command 0x250E).</summary>
        /// <returns>7 bytes</returns>
        public byte[] O2Reference()
        {
            Record7 record;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.GetO2Ref(number, out record), "reading the O2 reference (ZELMICSPI_GetO2Ref)");
            }
            return record.ToArray();
        }

        /// <summary>Write the O2-reference record.</summary>
        /// <param name="record">exactly 7 bytes</param>
        public void SetO2Reference(byte[] record)
        {
            Record7 value = RecordOf(record, "record");
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SetO2Ref(number, value), "writing the O2 reference (ZELMICSPI_SetO2Ref)");
            }
        }

        /// <summary>
        /// The box list (command 0x2604), with room for <paramref name="capacity"/>
        /// entries. The library does not say how many bytes came: the entries
        /// are as many as the leading byte counts, at most the capacity. A
        /// leading byte above the capacity means the list did not fit: ask again
        /// with more.
        /// </summary>
        /// <param name="capacity">0 to <see cref="MaxBoxCapacity"/> entries</param>
        /// <returns>the leading byte and the entries</returns>
        public BoxList BoxList(int capacity = 16)
        {
            if (capacity < 0 || capacity > MaxBoxCapacity)
                throw new ArgumentOutOfRangeException("capacity", capacity,
                                                      "capacity must be 0 to " + MaxBoxCapacity);
            var raw = new byte[Math.Max(2 * capacity, 1)];
            byte leading;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.GetBoxList(number, out leading, raw, (uint)capacity),
                      "listing the boxes (ZELMICSPI_GetBoxList)");
            }
            var entries = new ushort[Math.Min(leading, capacity)];
            for (int i = 0; i < entries.Length; ++i)
                entries[i] = (ushort)(raw[2 * i] | raw[2 * i + 1] << 8);
            return new BoxList(leading, entries);
        }

        // ---- generic command access -----------------------------------------------

        /// <summary>
        /// Read a command's value: the reply, at most <paramref name="size"/>
        /// bytes. No length or status test is made: a status word comes back as data.
        /// </summary>
        /// <param name="code">the command code</param>
        /// <param name="size">the most bytes to take</param>
        /// <returns>the reply</returns>
        public byte[] Read(ushort code, int size = 256)
        {
            uint room = Count(size, "size");
            var reply = new byte[Math.Max(size, 1)];
            uint received = 0;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SimpleRead(number, code, reply, room, ref received),
                      "SimpleRead of 0x" + code.ToString("X4"));
            }
            return Cut(reply, Math.Min(received, room));
        }

        /// <summary>
        /// Write a command with <paramref name="data"/> as payload. A status
        /// word the instrument refuses it with throws <see cref="StatusException"/>.
        /// </summary>
        /// <param name="code">the command code (the write flag is added)</param>
        /// <param name="data">the payload, null for none</param>
        public void Write(ushort code, byte[] data)
        {
            byte[] payload = data ?? new byte[0];
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SimpleWrite(number, code, payload, (uint)payload.Length),
                      "SimpleWrite of 0x" + code.ToString("X4"));
            }
        }

        /// <summary>
        /// Read, write or both: the write flag set when <paramref name="write"/>
        /// is true, <paramref name="data"/> as payload. With
        /// <paramref name="size"/> above 0 the reply, at most that many bytes, is
        /// returned without a status test; with 0 the reply must be a status
        /// word (0, or <see cref="StatusException"/>) and an empty array is returned.
        /// </summary>
        /// <param name="code">the command code</param>
        /// <param name="data">the payload, null for none</param>
        /// <param name="write">whether the write flag is set</param>
        /// <param name="size">the most reply bytes to take, or 0</param>
        /// <returns>the reply, or nothing when <paramref name="size"/> is 0</returns>
        public byte[] ReadWrite(ushort code, byte[] data = null, bool write = false, int size = 0)
        {
            byte[] payload = data ?? new byte[0];
            uint room = Count(size, "size");
            var reply = new byte[Math.Max(size, 1)];
            uint received = 0;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.SimpleReadWrite(number, code, write ? 1u : 0u, payload, (uint)payload.Length,
                                                     reply, room, ref received),
                      "SimpleReadWrite of 0x" + code.ToString("X4"));
            }
            return Cut(reply, size == 0 ? 0 : Math.Min(received, room));
        }

        /// <summary>
        /// Invoke a command with <paramref name="data"/> as payload and return
        /// the signed 32-bit value its 8-byte reply starts with.
        /// </summary>
        /// <param name="code">the command code</param>
        /// <param name="data">the payload, null for none</param>
        /// <returns>the value</returns>
        public int Call(ushort code, byte[] data = null)
        {
            byte[] payload = data ?? new byte[0];
            int value;
            lock (gate)
            {
                uint number = Live();
                Check(number, Native.CallMethod(number, out value, code, payload, (uint)payload.Length),
                      "ZELMICSPI_CallMethod of 0x" + code.ToString("X4"));
            }
            return value;
        }

        // ---- helpers ---------------------------------------------------------------

        uint Live()
        {
            if (handle.IsClosed)
                throw new ObjectDisposedException("Instrument", "the instrument on " + Device + " is closed");
            return handle.Number;
        }

        /// <summary>
        /// Throw the exception for a failed call, once a late reply it may have
        /// left on a USB line is gone. Called with the lock held, so that no
        /// call of this instrument goes between.
        /// </summary>
        void Check(uint number, int result, string what, bool settle = true)
        {
            if (result == Results.Ok)
                return;
            if (Link != Link.Usb)
                throw Results.ErrorFor(result, what);
            // The trace is read first: it is the call's latest line only until
            // the next exchange.
            bool timedOut = (result == Results.ErrRead || result == Results.ErrLength) && Trace.SaysReplyTimedOut();
            ZelmicspiException error = Results.ErrorFor(result, what, null, timedOut);
            if (settle && MayLeaveReplyInFlight(result))
                Settle(number);
            throw error;
        }

        // The failures after which the reply may still be on its way over USB:
        // the request not written (part of it may have gone out), the reply not
        // whole, too short (a write's time-out is also -3), or a guarded call
        // that gave up part-way. A status word, an empty box list or a bad
        // handle leave nothing: the whole reply came, or nothing went out.
        static bool MayLeaveReplyInFlight(int result)
        {
            return result == Results.ErrWrite || result == Results.ErrRead || result == Results.ErrLength ||
                   result == Results.ErrException;
        }

        /// <summary>Wait until the line has been quiet a while, discard what is left, restore the time-out.</summary>
        void Settle(uint number)
        {
            if (Native.UsbSetTimeout(number, (uint)Math.Max(timeoutMs, LeastQuietMs)) != Results.Ok)
                return;
            var scratch = new byte[256];
            for (int round = 0; round < MostQuietRounds; ++round)
            {
                uint count;
                if (Native.UsbRead(number, scratch, (uint)scratch.Length, out count) != Results.Ok || count == 0)
                    break;
            }
            Native.UsbPurge(number);
            Native.UsbSetTimeout(number, (uint)timeoutMs);
        }

        static void CheckDevice(string device)
        {
            if (device == null)
                throw new ArgumentNullException("device");
            // The transports would cut the path there and open another device.
            if (device.IndexOf('\0') >= 0)
                throw new ArgumentException("the device path holds a NUL character", "device");
        }

        static void CheckData(byte[] data, string name)
        {
            if (data == null)
                throw new ArgumentNullException(name);
        }

        static Record7 RecordOf(byte[] record, string name)
        {
            CheckData(record, name);
            if (record.Length != RecordSize)
                throw new ArgumentException("a record is " + RecordSize + " bytes, got " + record.Length, name);
            return Record7.From(record);
        }

        static uint Count(int value, string name)
        {
            if (value < 0)
                throw new ArgumentOutOfRangeException(name, value, name + " must not be negative");
            return (uint)value;
        }

        static byte[] Cut(byte[] buffer, uint length)
        {
            if (length == buffer.Length)
                return buffer;
            var cut = new byte[length];
            Array.Copy(buffer, cut, (int)length);
            return cut;
        }
    }
}
