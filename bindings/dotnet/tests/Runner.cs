using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace Zelmicspi.Tests
{
    /// <summary>Marks a public static method of a test class as a test.</summary>
    [AttributeUsage(AttributeTargets.Method)]
    sealed class TestAttribute : Attribute { }

    sealed class AssertionFailed : Exception
    {
        public AssertionFailed(string message) : base(message) { }
    }

    static class Assert
    {
        public static void True(bool condition, string what)
        {
            if (!condition)
                throw new AssertionFailed(what);
        }

        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new AssertionFailed(what + ": expected " + expected + ", got " + actual);
        }

        public static void Bytes(byte[] expected, byte[] actual, string what)
        {
            if (actual == null || !expected.SequenceEqual(actual))
                throw new AssertionFailed(what + ": expected " + Hex(expected) + ", got " +
                                          (actual == null ? "null" : Hex(actual)));
        }

        /// <summary>The exception <paramref name="action"/> throws, which must be a T exactly.</summary>
        public static T Throws<T>(Action action, string what) where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception error)
            {
                if (error.GetType() == typeof(T))
                    return (T)error;
                throw new AssertionFailed(what + ": expected " + typeof(T).Name + ", got " + error.GetType().Name +
                                          ": " + error.Message);
            }
            throw new AssertionFailed(what + ": expected " + typeof(T).Name + ", nothing was thrown");
        }

        public static string Hex(byte[] bytes)
        {
            return string.Join(" ", bytes.Select(b => b.ToString("X2")));
        }
    }

    /// <summary>
    /// Runs the tests of the classes named on the command line (all without
    /// one) and ends with the line "N passed, N failed". Exit status 1 on any
    /// failure. <c>exports DLL...</c> instead checks the Windows DLLs named,
    /// <c>declared-calls FILE</c> writes the C table of conventions_host.c.
    /// </summary>
    static class Runner
    {
        static int Main(string[] arguments)
        {
            if (arguments.Length == 2 && arguments[0] == "declared-calls")
                return DeclaredCalls.Write(arguments[1]);
            if (arguments.Length > 0 && arguments[0] == "exports")
                return WindowsExports.Check(arguments.Skip(1).ToArray());
            var tests = typeof(Runner).Assembly.GetTypes()
                .Where(type => arguments.Length == 0 || arguments.Contains(type.Name))
                .SelectMany(type => type.GetMethods(BindingFlags.Public | BindingFlags.Static))
                .Where(method => method.GetCustomAttributes(typeof(TestAttribute), false).Length > 0)
                .OrderBy(method => method.DeclaringType.Name).ThenBy(method => method.MetadataToken)
                .ToList();
            if (tests.Count == 0)
            {
                Console.Error.WriteLine("no tests in: " + string.Join(" ", arguments));
                return 2;
            }
            int passed = 0, failed = 0;
            foreach (var test in tests)
            {
                string name = test.DeclaringType.Name + "." + test.Name;
                var watch = System.Diagnostics.Stopwatch.StartNew();
                try
                {
                    test.Invoke(null, null);
                    ++passed;
                    Console.WriteLine("ok   " + name + " (" + watch.ElapsedMilliseconds + " ms)");
                }
                catch (TargetInvocationException invocation)
                {
                    ++failed;
                    Exception error = invocation.InnerException;
                    Console.WriteLine("FAIL " + name + ": " + (error is AssertionFailed ? error.Message : error.ToString()));
                }
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }
    }
}
