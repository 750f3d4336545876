# bash completion for korvane-cli: the commands, each command's options, the
# values of --format, and the trend files a command reads (history files
# NAME.HST, data files NAME.000, NAME.001, ...) with folders to walk into.

_korvane_cli_files() {
    # $1: the extended pattern of the names to offer; folders are offered too
    local IFS=$'\n'
    local restore_extglob=""
    shopt -q extglob || { shopt -s extglob; restore_extglob=1; }
    COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X "!$1" -- "$cur"))
    [[ -n $restore_extglob ]] && shopt -u extglob
    compopt -o filenames 2>/dev/null
}

_korvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # --option=value: bash splits the word at "=", so the option stands before it
    if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cur=""
    fi
    local command="" word i
    COMPREPLY=()

    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "report samples export stats catalog -q --quiet -h --help -V --version" -- "$cur"))
        return
    fi

    local options trend='*.@(HST|hst|[0-9][0-9][0-9])'
    case $command in
        report) options="-q --quiet --help" ;;
        samples)
            options="--page-start --last --at --hide-invalid -q --quiet --help"
            trend='*.[0-9][0-9][0-9]'
            ;;
        export)
            options="-o --format --out-dir --force -j --from --to --align --agg --decimal-comma -q --quiet --help"
            trend='*.@(HST|hst)'
            [[ " ${COMP_WORDS[*]} " == *" --format tidy "* || " ${COMP_WORDS[*]} " == *" --format=tidy "* ]] &&
                trend='*.@(HST|hst|[0-9][0-9][0-9])'
            ;;
        stats) options="--buckets --from --to --no-cache -q --quiet --help" ;;
        catalog) options="--recursive --format -q --quiet --help" ;;
        *) return ;;
    esac

    case $prev in
        --format)
            COMPREPLY=($(compgen -W "viewer tidy" -- "$cur"))
            return
            ;;
        --out-dir)
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
            ;;
        -o)
            _korvane_cli_files '*.csv'
            return
            ;;
        --page-start | --buckets | -j | --at | --from | --to | --align | --agg)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _korvane_cli_files "$trend"
}

complete -F _korvane_cli korvane-cli
