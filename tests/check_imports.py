"""The Windows programs must start on a machine that has nothing but the
system's own DLLs: no C++ runtime, no libgcc, no threads library."""
import subprocess
import sys

SYSTEM = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ucrtbase.dll", "shell32.dll"}


def main():
    objdump, programs = sys.argv[1], sys.argv[2:]
    failed = 0
    for program in programs:
        listing = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in listing.splitlines() if "DLL Name:" in line}
        if not dlls or not dlls <= SYSTEM:
            print(f"{program}: imports {sorted(dlls - SYSTEM) or 'nothing'}")
            failed += 1
    print(f"{len(programs) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


main()
