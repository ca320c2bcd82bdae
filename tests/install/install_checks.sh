#!/usr/bin/env bash
# Checks of what `cmake --install` and `cpack -G DEB` make of a built tree.
#
#   install_checks.sh CHECK BUILD_DIR APP_ID [PACKAGE_DIR]
#
# CHECK is one of
#   layout          an install into a scratch DESTDIR holds every file, the
#                   icons at their sizes, and its orlin-sheet runs
#   desktop_entry   the desktop entry passes desktop-file-validate
#   metainfo        the metainfo passes appstreamcli validate
#   manual_pages    both pages render without a warning; orlin-sheet's
#                   names every option its --help prints
#   bash_completion the completion completes options and their values, and
#                   offers every option --help prints
#   package_build   cpack -G DEB into PACKAGE_DIR
#   package_files   that package holds every file and depends on the Qt 6
#                   and image libraries
#   package_install as root: dpkg -i, run, dpkg -r, nothing left behind
#
# Exits 77 (skipped) when a tool it needs is missing, in a sanitizer build
# (ORLIN_SANITIZED=1), and for package_install when not root.
set -euo pipefail

check=$1
build=$2
id=$3
package_dir=${4:-}

skip() {
  echo "skipped: $*"
  exit 77
}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
  done
}

[[ ${ORLIN_SANITIZED:-0} == 1 ]] && skip "the sanitizer build installs the same files as the normal one"

# Every file an install holds, under the prefix.
expected_files() {
  cat <<EOF
bin/orlin-contact-sheet
bin/orlin-sheet
share/orlin-contact-sheet/Languages/Vendrel_000.tx_
share/orlin-contact-sheet/Languages/Vendrel_Fre.txt
share/orlin-contact-sheet/Languages/Vendrel_Ger.txt
share/orlin-contact-sheet/Languages/Vendrel_Rus.txt
share/orlin-contact-sheet/Languages/Vendrel_Spa.txt
share/applications/$id.desktop
share/metainfo/$id.metainfo.xml
share/icons/hicolor/scalable/apps/$id.svg
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/22x22/apps/$id.png
share/icons/hicolor/24x24/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/man/man1/orlin-sheet.1
share/man/man1/orlin-contact-sheet.1
share/bash-completion/completions/orlin-sheet
EOF
}

scratch=$(mktemp -d)
cleanup_scratch() { rm -rf "$scratch"; }
trap cleanup_scratch EXIT

# Installs the build under /usr in a scratch DESTDIR; $root is that /usr.
install_tree() {
  DESTDIR=$scratch/destdir cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; exit 1; }
  root=$scratch/destdir/usr
}

# The options orlin-sheet's --help names (-o, --output, ...), one a line.
help_options() {
  "$build/src/orlin-sheet" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u
}

# Width and height of a PNG, from its IHDR chunk.
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) + (b[1] << 16) + (b[2] << 8) + b[3]))x$(((b[4] << 24) + (b[5] << 16) + (b[6] << 8) + b[7]))"
}

case $check in
layout)
  install_tree
  while read -r file; do
    [[ -f $root/$file ]] || fail "missing $file"
  done < <(expected_files)
  for program in orlin-contact-sheet orlin-sheet; do
    [[ -x $root/bin/$program ]] || fail "bin/$program is not executable"
  done
  for side in 16 22 24 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${side}x${side}/apps/$id.png
    [[ -f $png ]] || continue
    size=$(png_size "$png")
    [[ $size == "${side}x${side}" ]] || fail "$png is $size, not ${side}x${side}"
  done
  version=$("$root/bin/orlin-sheet" --version) || true
  [[ $version == *'Orlin Contact Sheet'* ]] || fail "the installed orlin-sheet does not run: $version"
  ;;

desktop_entry)
  need desktop-file-validate
  install_tree
  entry=$root/share/applications/$id.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  grep -qxF "Icon=$id" "$entry" || fail "the entry does not name the installed icon, $id"
  # One type of each format the program reads.
  for type in image/jpeg image/png image/jp2 image/gif image/tiff image/bmp image/vnd.zbrush.pcx image/x-dcx image/heic image/avif image/webp image/x-adobe-dng image/x-canon-cr2; do
    grep -q "^MimeType=.*$type;" "$entry" || fail "$type is not among the entry's MimeType"
  done
  ;;

metainfo)
  need appstreamcli
  install_tree
  appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli validate: $id.metainfo.xml"
  ;;

manual_pages)
  need groff
  install_tree
  for page in orlin-sheet orlin-contact-sheet; do
    file=$root/share/man/man1/$page.1
    warnings=$(groff -ww -z -man "$file" 2>&1) || fail "groff failed on $page.1"
    [[ -z $warnings ]] || fail "$page.1: $warnings"
  done
  # The page as plain text, where \- is a plain dash.
  text=$(groff -man -Tascii -P-cbou "$root/share/man/man1/orlin-sheet.1" 2>/dev/null)
  while read -r option; do
    grep -qE -- "(^|[ ,(])$option([ ,.)]|$)" <<<"$text" || fail "orlin-sheet.1 does not document $option"
  done < <(help_options)
  ;;

bash_completion)
  need bash
  install_tree
  completion=$root/share/bash-completion/completions/orlin-sheet
  [[ -f $completion ]] || { echo "FAIL: no $completion"; exit 1; }
  mkdir -p "$scratch/album/pics" "$scratch/album/prints"
  touch "$scratch/album/photo.jpg" "$scratch/album/PLAN.PNG" "$scratch/album/notes.txt"
  # COMP_WORDS as bash splits a command line (at spaces and "="), and what
  # the completion offers for the last word, sorted.
  cases=(
    "orlin-sheet --for|--format"
    "orlin-sheet --format |bmp jpg pdf png"
    "orlin-sheet --format = b|bmp"
    "orlin-sheet --no-e|--no-exif-rotate"
    "orlin-sheet -o |pics prints"
    "orlin-sheet --output p|pics prints"
    "orlin-sheet -o out -n x |PLAN.PNG photo.jpg pics prints"
    "orlin-sheet -o out -n x ph|photo.jpg"
    "orlin-sheet --quality |"
  )
  complete_words() {
    (cd "$scratch/album" && bash --norc --noprofile -c '
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _orlin_sheet
      printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@") |
      LC_ALL=C sort | xargs
  }
  for row in "${cases[@]}"; do
    line=${row%%|*}
    want=${row#*|}
    read -r -a words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    got=$(complete_words "${words[@]}")
    [[ $got == "$want" ]] || fail "'$line' completes to '$got', not '$want'"
  done
  offered=$(complete_words orlin-sheet -)
  while read -r option; do
    [[ " $offered " == *" $option "* ]] || fail "'orlin-sheet -' does not offer $option"
  done < <(help_options)
  ;;

package_build)
  need cpack dpkg-deb dpkg-shlibdeps
  rm -rf "$package_dir"
  mkdir -p "$package_dir"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$package_dir" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  ls "$package_dir"/orlin-contact-sheet_*.deb
  ;;

package_files | package_install)
  need dpkg-deb
  debs=("$package_dir"/orlin-contact-sheet_*.deb)
  [[ -f ${debs[0]} ]] || skip "no package in $package_dir (Package.build was skipped)"
  deb=${debs[0]}
  if [[ $check == package_files ]]; then
    contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
    while read -r file; do
      grep -qxF "./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
    done < <(expected_files)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for library in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libpng16-16 libtiff6 libgif7 libopenjp2-7; do
      grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends does not name $library"
    done
    [[ $(dpkg-deb -f "$deb" Recommends) == *fonts-liberation2* ]] || fail "Recommends does not name fonts-liberation2"
    [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "Section is not graphics"
  else
    need dpkg dpkg-query
    [[ $(id -u) == 0 ]] || skip "installing the package needs root"
    if dpkg-query -W -f '${Status}' orlin-contact-sheet 2>/dev/null | grep -q installed; then
      skip "orlin-contact-sheet is installed on this machine already; it is left alone"
    fi
    remove_package() { dpkg -r orlin-contact-sheet >/dev/null 2>&1 || true; }
    trap 'remove_package; cleanup_scratch' EXIT
    dpkg -i "$deb" || fail "dpkg -i $deb"
    version=$(/usr/bin/orlin-sheet --version) || true
    [[ $version == *'Orlin Contact Sheet'* ]] || fail "/usr/bin/orlin-sheet --version: $version"
    dpkg -r orlin-contact-sheet || fail "dpkg -r orlin-contact-sheet"
    while read -r file; do
      [[ ! -e /usr/$file ]] || fail "/usr/$file is left after dpkg -r"
    done < <(expected_files)
    [[ ! -e /usr/share/orlin-contact-sheet ]] || fail "/usr/share/orlin-contact-sheet is left after dpkg -r"
  fi
  ;;

*)
  echo "install_checks.sh: no check '$check'" >&2
  exit 2
  ;;
esac

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: $check"
