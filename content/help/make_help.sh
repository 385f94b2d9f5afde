#!/usr/bin/env bash
# The suite's help pages, laid into a help folder's "Content/Fxd": the written pages of pages/,
# one page per result code from errors.tsv ("tlrnerr01.htm" to "tlrnerr41.htm"), the index of
# them all, the pictures the pages show (drawn with ImageMagick) and a long page of about 200 KB
# for timing the layout.
# Usage: make_help.sh HELP_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1/Content/Fxd
mkdir -p "$out"
magick=(convert +set date:create +set date:modify)

cp "$here"/pages/*.htm "$here"/pages/*.txt "$out"/

# Every page's body opens the same way; $1 the title. Paragraphs end with </P> and headings with
# a line break: the help server starts a new line only at a break.
page_head() {
  printf '<HTML>\n<HEAD>\n<TITLE>%s</TITLE>\n</HEAD>\n<BODY BGCOLOR="#E8E4D8" TEXT="#202020" LINK="#1040A0">\n' "$1"
}
page_foot() {
  printf '<P><A HREF="../Help/Content/Fxd/Index01.htm">Index of all pages</A></P>\n</BODY>\n</HTML>\n'
}

# The result-code pages, and their lines of the index.
index_lines=()
while IFS=$'\t' read -r number codes title text; do
  [[ -z $number || $number == \#* ]] && continue
  {
    page_head "$title"
    printf '<H1>%s</H1><BR>\n<P>%s</P>\n<P>Code: %s</P>\n' "$title" "$text" "$codes"
    page_foot
  } > "$out/tlrnerr$number.htm"
  index_lines+=("<P><A HREF=\"../Help/Content/Fxd/tlrnerr$number.htm\">$title</A></P>")
done < "$here/errors.tsv"

{
  page_head "Index"
  printf '<H1>Index</H1><BR>\n<H2>Topics</H2><BR>\n'
  for topic in "1wel01.htm:Welcome" "tellar.htm:Making shows with Tellarion" "imgroam.htm:Browsing pictures" \
               "pictures.htm:Pictures and picons" "programs.htm:Starting programs and viewing files" \
               "longpage.htm:The complete reference"; do
    printf '<P><A HREF="../Help/Content/Fxd/%s">%s</A></P>\n' "${topic%%:*}" "${topic#*:}"
  done
  printf '<H2>Messages</H2><BR>\n'
  printf '%s\n' "${index_lines[@]}"
  printf '</BODY>\n</HTML>\n'
} > "$out/Index01.htm"

# The pictures: a banner and a small home button, as 24-bit BMP files.
"${magick[@]}" -size 240x90 gradient:'#2a5a9a-#9ac8f0' -fill '#f8d040' -draw 'circle 190,30 190,12' \
  -fill '#3c7a3a' -draw 'ellipse 60,90 110,40 180,360' -depth 8 -type TrueColor "BMP3:$out/banner.bmp"
"${magick[@]}" -size 100x50 xc:'#d0c8b0' -fill '#8a3020' -draw 'polygon 50,6 88,28 12,28' \
  -fill '#f0ece0' -draw 'rectangle 22,28 78,46' -fill '#8a3020' -draw 'rectangle 44,34 56,46' \
  -depth 8 -type TrueColor "BMP3:$out/home.bmp"

# The long page: numbered sections of plain paragraphs, the words chosen by a fixed sequence so
# that every build writes the same bytes.
awk 'BEGIN {
  split("picture show sound effect fade colour item storyboard bin folder screen window panel button " \
        "time music narration package player display frame slide title page link help index record " \
        "choose drag drop select play stop save open close move size scroll", words, " ")
  n = length(words); seed = 12345
  print "<HTML>\n<HEAD>\n<TITLE>The complete reference</TITLE>\n</HEAD>"
  print "<BODY BGCOLOR=\"#E8E4D8\" TEXT=\"#202020\" LINK=\"#1040A0\">"
  for (section = 1; section <= 130; section++) {
    printf "<H2>Section %d</H2><BR>\n", section
    for (paragraph = 1; paragraph <= 6; paragraph++) {
      line = "<P>"
      for (w = 1; w <= 40; w++) {
        seed = (seed * 75 + 74) % 65537
        line = line (w > 1 ? " " : "") words[seed % n + 1]
      }
      print line ".</P>"
    }
  }
  print "</BODY>\n</HTML>"
}' > "$out/longpage.htm"
