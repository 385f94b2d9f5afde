#!/bin/bash
# Arrows between modules that the compiler alone does not hold.
#
#   check-module-arrows.sh uses SOURCE_DIR MODULE
#     MODULE (the capture control's fotrix/ or the installers' setup/) includes no header of the
#     show programs (tellarion/) or the playback engine (vireo/) and links none of their libraries:
#     what both sides need lives below them, in the layer or the foundation.
#   check-module-arrows.sh private SOURCE_DIR FOLDER INCLUDE_DIRS
#     INCLUDE_DIRS (a library's interface include directories, separated by ";") do not hand the
#     library's own source FOLDER to whoever links it.
#   check-module-arrows.sh members SOURCE_DIR
#     The authoring program's object (TellarionProgram) has its members defined only in its own
#     folder, tellarion/program/; the other concerns keep their own classes' members.
#   check-module-arrows.sh hosts SOURCE_DIR
#     The authoring program's main window, panel builder and storyboard reach the program only
#     through their narrow hosts: none of them names TellarionProgram or includes its header.
set -u

fail() {
  echo "$1" >&2
  failed=1
}

failed=0
case "${1:-}" in
  uses)
    source_dir=$2 module=$3
    includes=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](tellarion|vireo)/' \
               "$source_dir/$module")
    [ -z "$includes" ] || fail "$module/ includes headers of tellarion/ or vireo/:"$'\n'"$includes"
    links=$(grep -rnE --include='CMakeLists.txt' --include='*.cmake' '(tellarion|vireo)_[a-z_]+|/(tellarion|vireo)/' \
            "$source_dir/$module")
    [ -z "$links" ] || fail "$module/ links or reaches into tellarion/ or vireo/:"$'\n'"$links"
    ;;
  private)
    source_dir=$2 folder=$3
    IFS=';' read -r -a directories <<< "${4:-}"
    for directory in "${directories[@]}"; do
      [ "${directory%/}" != "$source_dir/$folder" ] || fail "$folder/ is an interface include directory: $4"
    done
    ;;
  members)
    source_dir=$2
    definitions=$(grep -rnE --include='*.cpp' --include='*.h' \
                  '^[A-Za-z][^"=(]*\bTellarionProgram::[A-Za-z_~][A-Za-z0-9_]*[ ({]' "$source_dir/tellarion" |
                  grep -v "^$source_dir/tellarion/program/" | grep -v "^$source_dir/tellarion/tests/")
    [ -z "$definitions" ] || fail "TellarionProgram members defined outside tellarion/program/:"$'\n'"$definitions"
    ;;
  hosts)
    source_dir=$2
    reaches=$(grep -rnE --include='*.cpp' --include='*.h' 'TellarionProgram|program/tellarion_program\.h' \
              "$source_dir/tellarion/mainwindow" "$source_dir/tellarion/panelbuild" "$source_dir/tellarion/storyboard")
    [ -z "$reaches" ] || fail "these reach the program object past their hosts:"$'\n'"$reaches"
    ;;
  *)
    echo "usage: $0 uses SOURCE_DIR MODULE | private SOURCE_DIR FOLDER INCLUDE_DIRS | members SOURCE_DIR |" \
         "hosts SOURCE_DIR" >&2
    exit 2
    ;;
esac
exit $failed
