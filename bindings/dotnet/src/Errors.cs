using System;
using System.Collections.Generic;

namespace Zelmicspi
{
    /// <summary>
    /// A call failed: <see cref="Code"/> is its result code, <see cref="ResultName"/>
    /// what the code means, and the message names both as the zelmic tool does
    /// (<c>reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive)</c>).
    /// A guarded call that failed inside the library (-6) is this class itself;
    /// every other failure is one of its subclasses.
    /// </summary>
    [Serializable]
    public class ZelmicspiException : Exception
    {
        /// <summary>The result code the library or a transport returned.</summary>
        public int Code { get; private set; }

        /// <summary>The code's meaning, as the tool names it (<c>reply did not arrive</c>).</summary>
        public string ResultName { get; private set; }

        /// <summary>A failure of the call <paramref name="what"/> with result <paramref name="code"/>.</summary>
        /// <param name="code">the result code</param>
        /// <param name="what">the call that failed, as a message starts</param>
        public ZelmicspiException(int code, string what) : this(code, what, Results.NameOf(code)) { }

        /// <summary>As above, with the code's meaning given.</summary>
        /// <param name="code">the result code</param>
        /// <param name="what">the call that failed</param>
        /// <param name="resultName">what the code means here</param>
        public ZelmicspiException(int code, string what, string resultName)
            : base(what + " failed: " + Results.Describe(code, resultName))
        {
            Code = code;
            ResultName = resultName;
        }
    }

    /// <summary>
    /// The exchange itself failed: the request was not written (-1), the reply
    /// did not arrive whole (-2: short count, hang-up), or the handle is
    /// invalid (-5). A reply that did not come in time is a
    /// <see cref="ZelmicspiTimeoutException"/>.
    /// </summary>
    [Serializable]
    public class LinkException : ZelmicspiException
    {
        /// <summary>A link failure.</summary>
        /// <param name="code">the result code</param>
        /// <param name="what">the call that failed</param>
        /// <param name="resultName">what the code means here</param>
        public LinkException(int code, string what, string resultName) : base(code, what, resultName) { }
    }

    /// <summary>
    /// No reply came in time: over USB a -2 (or the -3 of a call that wants a
    /// status word) whose trace line is the time-out's, over a serial line the
    /// transport's -104.
    /// </summary>
    [Serializable]
    public class ZelmicspiTimeoutException : LinkException
    {
        /// <summary>A time-out.</summary>
        /// <param name="code">the result code (-2, -3 or -104)</param>
        /// <param name="what">the call that failed</param>
        /// <remarks>A -3 is named <c>reply did not arrive in time</c>, since the
        /// code alone says "wrong length"; the others keep the tool's names.</remarks>
        public ZelmicspiTimeoutException(int code, string what)
            : base(code, what, code == Results.ErrLength ? Results.TimedOutName : Results.NameOf(code)) { }
    }

    /// <summary>
    /// A reply arrived but cannot be used: wrong length, no room for a status
    /// word, out of memory (-3), or an empty box list (-4).
    /// </summary>
    [Serializable]
    public class ReplyException : ZelmicspiException
    {
        /// <summary>A reply failure.</summary>
        /// <param name="code">the result code</param>
        /// <param name="what">the call that failed</param>
        public ReplyException(int code, string what) : base(code, what) { }
    }

    /// <summary>The instrument refused the request with a status word.</summary>
    [Serializable]
    public class StatusException : ZelmicspiException
    {
        /// <summary>The status word, unsigned (<see cref="ZelmicspiException.Code"/> holds it as returned).</summary>
        public uint Status { get; private set; }

        /// <summary>A refusal.</summary>
        /// <param name="code">the status word as the library returned it</param>
        /// <param name="what">the call that failed</param>
        public StatusException(int code, string what) : base(code, what)
        {
            Status = unchecked((uint)code);
        }
    }

    /// <summary>A transport library failed (-100 to -106, but for the time-out -104).</summary>
    [Serializable]
    public class TransportException : ZelmicspiException
    {
        /// <summary>The device's path when opening it failed, else null.</summary>
        public string Device { get; private set; }

        /// <summary>A transport failure.</summary>
        /// <param name="code">the result code</param>
        /// <param name="what">the call that failed</param>
        /// <param name="device">the device being opened, or null</param>
        public TransportException(int code, string what, string device) : base(code, what)
        {
            Device = device;
        }
    }

    /// <summary>The result codes' names and the exception each one becomes.</summary>
    internal static class Results
    {
        public const int Ok = 0;
        public const int ErrWrite = -1;
        public const int ErrRead = -2;
        public const int ErrLength = -3;
        public const int ErrEmpty = -4;
        public const int ErrHandle = -5;
        public const int ErrException = -6;
        public const int TransportTimeout = -104;

        // The names the zelmic tool gives the codes (a test keeps the two in step).
        public static readonly Dictionary<int, string> Names = new Dictionary<int, string>
        {
            { 0, "success" },
            { -1, "request could not be written" },
            { -2, "reply did not arrive" },
            { -3, "reply had the wrong length" },
            { -4, "box list was empty" },
            { -5, "invalid device handle" },
            { -6, "library failed by an exception" },
            { -100, "handle not open" },
            { -101, "device can't be opened or configured" },
            { -102, "no free handle" },
            { -103, "I/O error, or the device vanished" },
            { -104, "no reply in time" },
            { -105, "bad reply frame" },
            { -106, "invalid argument" },
        };
        public const string StatusWordName = "status word from the instrument";
        public const string TimedOutName = "reply did not arrive in time";

        public static string NameOf(int code)
        {
            string name;
            return Names.TryGetValue(code, out name) ? name : StatusWordName;
        }

        /// <summary>A code with its meaning, status words in hex too: <c>259 (0x103, status word ...)</c>.</summary>
        public static string Describe(int code, string name)
        {
            if (name == StatusWordName)
                return code + " (0x" + unchecked((uint)code).ToString("X") + ", " + name + ")";
            return code + " (" + name + ")";
        }

        /// <summary>
        /// The exception for a failed call; <paramref name="timedOut"/> when the
        /// trace says its USB reply did not come in time.
        /// </summary>
        public static ZelmicspiException ErrorFor(int code, string what, string device = null, bool timedOut = false)
        {
            if (code == TransportTimeout || (timedOut && (code == ErrRead || code == ErrLength)))
                return new ZelmicspiTimeoutException(code, what);
            switch (code)
            {
                case ErrWrite:
                case ErrRead:
                case ErrHandle:
                    return new LinkException(code, what, NameOf(code));
                case ErrLength:
                case ErrEmpty:
                    return new ReplyException(code, what);
                case ErrException:
                    return new ZelmicspiException(code, what);
            }
            if (code >= -106 && code <= -100)
                return new TransportException(code, what, device);
            return new StatusException(code, what);
        }
    }
}
