#!/usr/bin/env bash
# Does in the registry of $NORV_ROOT what the suite's installer does for the help: registers the
# help server and the servers its panel is made from (the controls, the picture library and the
# cursor provider that gives the panel its busy and link cursors), and records the help host
# that the authoring program starts (it takes the help folder from the value, up to its last
# backslash).
# Usage: register-help.sh PROGRAM_FOLDER HELP_FOLDER
# (PROGRAM_FOLDER holds the servers, regsvr32 and regtool; HELP_FOLDER the help host Fhelp)
set -euo pipefail
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
  echo "usage: register-help.sh PROGRAM_FOLDER HELP_FOLDER" >&2
  exit 1
fi
program_folder=$(cd "$1" && pwd)
help_folder=$(cd "$2" && pwd)

status=0
for server in help.so ctlkit2.so pixvert2.so cursorprovider.so; do
  if [ ! -f "$program_folder/$server" ]; then
    echo "register-help.sh: $server is not in $program_folder" >&2
    status=1
  elif ! "$program_folder/regsvr32" /s "$program_folder/$server"; then
    echo "register-help.sh: $server could not be registered" >&2
    status=1
  fi
done

# Windows text for a host folder: drive C: is the host's root.
help_host="C:${help_folder//\//\\}\\Fhelp.exe"
"$program_folder/regtool" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Norv\Wexlo' Help sz "$help_host" || status=1
exit $status
