# bash completion for oxcam (needs the bash-completion package)
#
# Commands, their options, cameras and property names come from oxcam
# itself, run with the same --virtual and --state as the command line, so
# that the virtual board completes like a real one.

# Sets _oxcam_command to the command word and _oxcam_globals to the global
# options before it (as an array), reading words[1..cword-1].
_oxcam_scan() {
  local commands=$1 i
  _oxcam_command=""
  _oxcam_globals=()
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --state | --log-level)
        _oxcam_globals+=("${words[i]}" "${words[i + 1]}")
        ((i++))
        ;;
      --virtual)
        _oxcam_globals+=(--virtual)
        # The board is optional: a command name is never taken for it.
        local next=${words[i + 1]}
        if ((i + 1 < cword)) && [[ -n $next && $next != -* ]] && ! [[ " $commands " == *" $next "* ]]; then
          _oxcam_globals+=("$next")
          ((i++))
        fi
        ;;
      --virtual=* | --state=* | --log-level=* | --json) _oxcam_globals+=("${words[i]}") ;;
      -*) ;;
      *)
        _oxcam_command=${words[i]}
        _oxcam_start=$i
        return
        ;;
    esac
  done
}

# The list positions and device paths of the cameras oxcam finds.
_oxcam_cameras() {
  oxcam "${_oxcam_globals[@]}" list 2>/dev/null | sed -nE 's/^([0-9]+): .*\((.*)\)$/\1 \2/p'
}

# The property names of the camera `$1`.
_oxcam_properties() {
  oxcam "${_oxcam_globals[@]}" controls "$1" 2>/dev/null | awk 'NR > 1 && !NF {exit} NR > 1 {print $1}'
}

_oxcam() {
  local cur prev words cword
  _init_completion || return

  local commands
  commands=$(oxcam --help 2>/dev/null | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {printf "%s ", $1}')
  local _oxcam_command _oxcam_globals _oxcam_start
  _oxcam_scan "$commands"

  case $prev in
    --state) _filedir -d; return ;;
    --log-level) COMPREPLY=($(compgen -W "trace debug info warn error critical off" -- "$cur")); return ;;
    --output | -o | --fpga | --fx20) _filedir; return ;;
    --png) _filedir png; return ;;
    --target) COMPREPLY=($(compgen -W "ram i2c spi" -- "$cur")); return ;;
    --sid) COMPREPLY=($(compgen -W "0x20 0x6C 0x6E" -- "$cur")); return ;;
    --device) COMPREPLY=($(compgen -W "$(compgen -G '/dev/media[0-9]*')" -- "$cur")); return ;;
  esac

  if [[ -z $_oxcam_command ]]; then
    if [[ $prev == --virtual && $cur != -* ]]; then
      # A board file, or straight on to a command.
      _filedir '@(yaml|yml)'
      COMPREPLY+=($(compgen -W "$commands" -- "$cur"))
      return
    fi
    COMPREPLY=($(compgen -W "$commands --virtual --state --log-level --json --help --version" -- "$cur"))
    return
  fi

  if [[ $cur == -* ]]; then
    # A command with subcommands (fx20 build) lists the options of the one named.
    local -a named=("$_oxcam_command")
    [[ $_oxcam_command == fx20 || $_oxcam_command == routes || $_oxcam_command == profile || $_oxcam_command == sensor ]] && ((_oxcam_start + 1 < cword)) && named+=("${words[_oxcam_start + 1]}")
    local options
    options=$(oxcam "${named[@]}" --help 2>/dev/null | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  # Words after the command, options (and the SID after --sid) left out.
  local -a arguments=()
  local i
  for ((i = _oxcam_start + 1; i < cword; i++)); do
    if [[ ${words[i]} == --sid ]]; then
      ((i++))
    elif [[ ${words[i]} != -* ]]; then
      arguments+=("${words[i]}")
    fi
  done

  case $_oxcam_command in
    list | media) ;;
    header | upgrade-usb) _filedir ;;
    fx20)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "build info extract" -- "$cur"))
      else
        _filedir
      fi
      ;;
    routes)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "load activate reset" -- "$cur"))
      elif ((${#arguments[@]} == 1)) && [[ ${arguments[0]} != reset ]]; then
        _filedir '@(yaml|yml)'
      fi
      ;;
    profile)
      # profile load|apply FILE <camera>; profile show|flag|reset <camera>
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "load apply show flag reset" -- "$cur"))
      elif [[ ${arguments[0]} == load || ${arguments[0]} == apply ]]; then
        if ((${#arguments[@]} == 1)); then
          _filedir json
        elif ((${#arguments[@]} == 2)); then
          COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
        fi
      elif ((${#arguments[@]} == 1)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      fi
      ;;
    decode-config) ((${#arguments[@]} == 0)) && _filedir ;;
    i2c)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "read write ap1302-read ap1302-write" -- "$cur"))
      elif ((${#arguments[@]} == 1)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      fi
      ;;
    sensor)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "read write uid" -- "$cur"))
      elif ((${#arguments[@]} == 1)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      fi
      ;;
    get | set)
      local count=${#arguments[@]}
      if ((count == 0)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      elif ((count == 1)) || [[ $_oxcam_command == set && ${arguments[count - 1]} == *=* ]]; then
        # A property, or the next one after a property=value pair.
        COMPREPLY=($(compgen -W "$(_oxcam_properties "${arguments[0]}")" -- "$cur"))
      fi
      ;;
    intrinsics)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      elif ((${#arguments[@]} == 1)); then
        COMPREPLY=($(compgen -W "get set write" -- "$cur"))
      elif [[ ${arguments[1]} == write ]]; then
        _filedir
      elif [[ ${arguments[1]} == set ]]; then
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -S = -W "width height focal_length_x focal_length_y principal_point_x principal_point_y radial_k1 radial_k2 radial_k3 tangential_p1 tangential_p2" -- "$cur"))
      fi
      ;;
    export-config | upgrade-sensor | product-info)
      if ((${#arguments[@]} == 0)); then
        COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      else
        _filedir
      fi
      ;;
    *)
      ((${#arguments[@]} == 0)) && COMPREPLY=($(compgen -W "$(_oxcam_cameras)" -- "$cur"))
      ;;
  esac
} && complete -F _oxcam oxcam
