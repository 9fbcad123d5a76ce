# bash completion for clipmint-cli. The options and their choices are read from the program's
# own --help, so options added to it complete here without further work.
_clipmint_cli() {
  local cur prev words cword
  _init_completion || return

  local help
  help=$(LC_ALL=C "$1" --help 2>/dev/null)
  case $prev in
    -o | --output)
      _filedir
      return
      ;;
    --*)
      # "--resize stretch|fit|cut": the choices; "--start T": a value to type.
      local value
      value=$(grep -oE -- "$prev [A-Za-z0-9]+(\|[A-Za-z0-9]+)*" <<<"$help" | head -n 1)
      if [[ -n $value ]]; then
        value=${value#"$prev "}
        if [[ $value == *"|"* ]]; then
          local choices
          choices=$(tr '|' '\n' <<<"$value" | grep -v '[A-Z]')
          COMPREPLY=($(compgen -W "$choices" -- "$cur"))
        fi
        return
      fi
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' <<<"$help" |
      sed 's/^[^-]*//' | sort -u)" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _clipmint_cli clipmint-cli
