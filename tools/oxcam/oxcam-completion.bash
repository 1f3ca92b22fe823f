# bash completion for oxcam
_oxcam() {
  local cur prev words cword
  _init_completion || return

  local globals="--virtual --state --log-level --json --help"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --state | --log-level) ((i++)) ;;
      -*) ;;
      *) command=${words[i]}; break ;;
    esac
  done

  case $prev in
    --state) _filedir -d; return ;;
    --virtual) _filedir '@(yaml|yml)'; return ;;
    --log-level) COMPREPLY=($(compgen -W "trace debug info warn error critical off" -- "$cur")); return ;;
    --output) _filedir; return ;;
  esac

  if [[ -z $command ]]; then
    local commands
    commands=$(oxcam --help 2>/dev/null | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {print $1}')
    COMPREPLY=($(compgen -W "$commands $globals" -- "$cur"))
    return
  fi

  if [[ $cur == -* ]]; then
    local options
    options=$(oxcam "$command" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  # The first argument of a command is a camera: a list index or a device path.
  local cameras properties
  cameras=$(compgen -G '/dev/video*')
  properties="brightness contrast hue saturation sharpness gamma color-enable white-balance
    backlight-compensation gain pan tilt roll zoom exposure iris focus
    isp-brightness isp-contrast isp-saturation isp-white-balance-mode isp-white-balance-temperature
    isp-exposure-mode isp-exposure-time isp-exposure-min-time isp-exposure-max-time isp-gain
    isp-gamma isp-sharpness isp-backlight-compensation isp-special-effect isp-denoise isp-flip
    isp-pan isp-tilt isp-digital-zoom isp-flick-mode isp-jpeg-quality isp-trigger-mode
    isp-ehdr-mode isp-ehdr-exposure-min-number isp-ehdr-exposure-max-number isp-ehdr-ratio-min
    isp-ehdr-ratio-max isp-ehdr-atm-weight isp-ehdr-atm-max"
  case $command in
    get | set)
      if [[ ${words[cword - 1]} == "$command" ]]; then
        COMPREPLY=($(compgen -W "$cameras" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "$properties" -- "$cur"))
      fi
      ;;
    list) ;;
    header) _filedir ;;
    i2c)
      if [[ ${words[cword - 1]} == i2c ]]; then
        COMPREPLY=($(compgen -W "read write ap1302-read ap1302-write" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "$cameras" -- "$cur"))
      fi
      ;;
    *) COMPREPLY=($(compgen -W "$cameras" -- "$cur")) ;;
  esac
} && complete -F _oxcam oxcam
