#!/usr/bin/env bash
# oxcam's bash completion under the stock bash-completion package, with the
# oxcam of this build on the built-in virtual board: what each partly typed
# command line completes to.
#
#   CompletionTest.sh OXCAM [EMULATOR...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
oxcam_binary=$1
shift
emulator=("$@")
# The completion runs "oxcam" by name: this build's, under its emulator.
oxcam() { "${emulator[@]}" "$oxcam_binary" "$@"; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck disable=SC1091
source "$here/../../tools/oxcam/oxcam-completion.bash" || exit 1

failures=0

# complete LINE: the words oxcam's completion offers for LINE, where the
# last word (possibly empty) is the one being typed, one a line, sorted.
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _oxcam oxcam "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

# expect LINE WORD...: each WORD is offered for LINE.
expect() {
  local line=$1 offered word
  shift
  offered=$(complete_line "$line")
  for word in "$@"; do
    if ! grep -qxF -- "$word" <<<"$offered"; then
      echo "FAIL: '$line' does not offer '$word'; it offers: $(tr '\n' ' ' <<<"$offered")"
      failures=$((failures + 1))
    fi
  done
}

# refuse LINE WORD...: no WORD is offered for LINE.
refuse() {
  local line=$1 offered word
  shift
  offered=$(complete_line "$line")
  for word in "$@"; do
    if grep -qxF -- "$word" <<<"$offered"; then
      echo "FAIL: '$line' offers '$word'"
      failures=$((failures + 1))
    fi
  done
}

expect "oxcam " list info capture controls --virtual
expect "oxcam li" list
# After --virtual, with or without a board, the commands come.
expect "oxcam --virtual " list capture
expect "oxcam --virtual li" list
expect "oxcam --virtual default " list capture
# Cameras come from oxcam list on the same board (its three MIPI cameras
# first, then the USB cameras from 3 on).
expect "oxcam --virtual info " 0 3 4 6 /dev/video0 /dev/video2 /dev/video6 /dev/video8
expect "oxcam --virtual default formats /dev/video" /dev/video0 /dev/video2
refuse "oxcam --virtual list " 0
# Properties come from the camera's own controls.
expect "oxcam --virtual get 3 " brightness contrast exposure
expect "oxcam --virtual set 4 isp-" isp-brightness isp-gamma
refuse "oxcam --virtual get 3 " isp-brightness
# The driver's own list after the properties is not taken for properties.
refuse "oxcam --virtual get 3 " Driver User power_line_frequency
# After a property=value pair of set comes the next property; not after a value.
expect "oxcam --virtual set 3 brightness=10 " contrast exposure
refuse "oxcam --virtual set 3 brightness 10 " contrast
expect "oxcam --virtual capture 4 --" --count --output
expect "oxcam --virtual i2c " read write ap1302-read ap1302-write
expect "oxcam --virtual i2c read " 4 /dev/video2
# sensor: its subcommands, a camera, --sid and the SIDs the sensor answers at.
expect "oxcam --virtual sensor " read write uid
expect "oxcam --virtual sensor uid " 4 /dev/video2
expect "oxcam --virtual sensor read --sid 0x6C " 4 /dev/video2
expect "oxcam --virtual sensor read 4 0x3000 --" --sid
expect "oxcam --virtual sensor write 4 0x3040 0 --sid " 0x20 0x6C 0x6E
# The module commands: cameras, then their actions and intrinsics fields.
expect "oxcam --virtual " upgrade-sensor intrinsics product-info check-product firmware
expect "oxcam --virtual upgrade-sensor " 4 /dev/video2
expect "oxcam --virtual intrinsics 4 " get set write
expect "oxcam --virtual intrinsics 4 set focal" focal_length_x= focal_length_y=
# fx20 needs no camera: its subcommands, then their options and files.
expect "oxcam fx20 " build info extract
refuse "oxcam fx20 " 0 /dev/video0
expect "oxcam fx20 build --" --fpga --fx20 --output --family
expect "oxcam fx20 extract image.img --" --fpga --fx20
# routes: its subcommands, then a route file; reset takes none.
expect "oxcam --virtual " routes
expect "oxcam routes " load activate reset
refuse "oxcam routes " 0 /dev/video0
expect "oxcam routes load --" --help
refuse "oxcam routes reset " load activate
expect "oxcam --virtual " profile decode-config
expect "oxcam profile " load apply show flag reset
expect "oxcam --virtual profile show " 4 /dev/video2
refuse "oxcam --virtual profile show 4 " 4 /dev/video2
expect "oxcam --virtual profile load data/profile.json " 4
expect "oxcam profile apply --" --help

if ((failures)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion checks passed"
