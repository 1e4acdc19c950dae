using System.Collections.Generic;

namespace Zelmicspi
{
    /// <summary>What identifies the instrument: its ident and serial number.</summary>
    public struct Identity
    {
        /// <summary>The instrument's ident.</summary>
        public ushort Ident { get; private set; }

        /// <summary>The instrument's serial number.</summary>
        public uint SerialNumber { get; private set; }

        /// <summary>An identity.</summary>
        /// <param name="ident">the ident</param>
        /// <param name="serialNumber">the serial number</param>
        public Identity(ushort ident, uint serialNumber) : this()
        {
            Ident = ident;
            SerialNumber = serialNumber;
        }

        /// <summary>The identity as the tool shows it.</summary>
        /// <returns>e.g. <c>ident 0x1234, serial number 1000</c></returns>
        public override string ToString()
        {
            return "ident 0x" + Ident.ToString("X4") + ", serial number " + SerialNumber;
        }
    }

    /// <summary>
    /// The box list: the reply's leading byte (the number of boxes) and the
    /// 2-byte entries, as many as the leading byte counts and the capacity held.
    /// </summary>
    public sealed class BoxList
    {
        /// <summary>The reply's first byte: the number of boxes.</summary>
        public byte Leading { get; private set; }

        /// <summary>The entries, little-endian as they came.</summary>
        public IList<ushort> Entries { get; private set; }

        internal BoxList(byte leading, ushort[] entries)
        {
            Leading = leading;
            Entries = System.Array.AsReadOnly(entries);
        }
    }

    /// <summary>The command codes of the typed calls.</summary>
    public static class Commands
    {
        /// <summary>QUENVO_SERIAL: the box serial number, 4 bytes, read only.</summary>
        public const ushort Serial = 0x2100;
        /// <summary>QUENVO_NO2_ADDITION: 7 bytes.</summary>
        public const ushort No2Addition = 0x2506;
        /// <summary>QUENVO_O2REF: 7 bytes.</summary>
        public const ushort O2Reference = 0x250E;
        /// <summary>QUENVO_LIST_BOX: the box list.</summary>
        public const ushort ListBox = 0x2604;
    }
}
