// Identify the instrument, read a setting, write it changed and then as it
// was, list the boxes, and catch a time-out, through the .NET binding
// (Zelmicspi.dll).
//
//   mono settings.exe DEVICE [SILENT_DEVICE]
//
// DEVICE is the instrument's USB line (a tty, the path zelmic-sim prints, or
// COM3 on Windows). SILENT_DEVICE, if given, is a line where nothing answers
// (zelmic-sim --no-reply): opening it shows how a time-out is caught.
using System;
using System.Linq;
using Zelmicspi;

static class Settings
{
    static string Hex(byte[] bytes)
    {
        return string.Join(" ", bytes.Select(b => b.ToString("X2")));
    }

    static int Main(string[] arguments)
    {
        if (arguments.Length < 1 || arguments.Length > 2)
        {
            Console.Error.WriteLine("usage: settings.exe DEVICE [SILENT_DEVICE]");
            return 2;
        }
        try
        {
            using (var instrument = Instrument.OpenUsb(arguments[0]))   // identified on open
            {
                Console.WriteLine("instrument: ident 0x" + instrument.Ident.ToString("X4") +
                                  ", serial number " + instrument.SerialNumber);
                byte[] no2 = instrument.No2Addition();
                Console.WriteLine("NO2 addition: " + Hex(no2));
                var changed = (byte[])no2.Clone();
                changed[0] ^= 0xFF;
                instrument.SetNo2Addition(changed);
                Console.WriteLine("NO2 addition written: " + Hex(instrument.No2Addition()));
                instrument.SetNo2Addition(no2);   // the instrument is left as it was found
                Console.WriteLine("NO2 addition restored: " + Hex(instrument.No2Addition()));
                BoxList boxes = instrument.BoxList();
                Console.WriteLine("boxes: " + boxes.Leading + ": " +
                                  string.Join(", ", boxes.Entries.Select(e => "0x" + e.ToString("X4"))));
            }
        }
        catch (ZelmicspiException error)
        {
            Console.Error.WriteLine("settings: " + error.Message);
            return 1;
        }
        if (arguments.Length == 2)
        {
            try
            {
                using (Instrument.OpenUsb(arguments[1], 0, 200))
                    Console.Error.WriteLine("settings: " + arguments[1] + " answered");
                return 1;
            }
            catch (ZelmicspiTimeoutException error)
            {
                Console.WriteLine("time-out, as expected: " + error.Message);
            }
        }
        return 0;
    }
}
