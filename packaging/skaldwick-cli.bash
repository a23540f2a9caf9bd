# bash completion for skaldwick-cli. Its commands and options follow `skaldwick-cli COMMAND --help`
# (tests/cli/command_line_docs_test.sh checks that they do).

_skaldwick_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local common="-h --help --verbose"
    local entry="--entry --name"

    # The command is the first word after the program, or the first two for biff and game.
    local command=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "info export encode play biff mus waveform game help --help -h --version -v" -- "$cur"))
        return
    fi
    if [ "$command" = biff ]; then
        if [ "$COMP_CWORD" -eq 2 ]; then
            COMPREPLY=($(compgen -W "list export" -- "$cur"))
            return
        fi
        command="biff ${COMP_WORDS[2]}"
    fi
    if [ "$command" = game ]; then
        if [ "$COMP_CWORD" -eq 2 ]; then
            COMPREPLY=($(compgen -W "list export play replace restore" -- "$cur"))
            return
        fi
        command="game ${COMP_WORDS[2]}"
    fi

    # The value of an option that takes one.
    case $prev in
    --format)
        COMPREPLY=($(compgen -W "aiff wav flac acm" -- "$cur"))
        return
        ;;
    --all)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    --entry | --name | --volume | --end-after | --search | --bitrate | --col-shift | --width | --height)
        return
        ;;
    esac

    local options files
    case $command in
    info)
        options="$common $entry --json --check"
        files='@(acm|ACM|wav|WAV|ogg|OGG|mus|MUS|bif|BIF|biff|BIFF|cbf|CBF)'
        ;;
    export)
        options="$common $entry"
        files=''
        ;;
    encode)
        options="$common $entry --wavc --bitrate --lossless --col-shift"
        files=''
        ;;
    play)
        options="$common $entry --loop --volume --end-after"
        files='@(acm|ACM|wav|WAV|ogg|OGG|mus|MUS|bif|BIF|biff|BIFF|cbf|CBF)'
        ;;
    "biff list")
        options="$common --json --search"
        files='@(bif|BIF|biff|BIFF|cbf|CBF)'
        ;;
    "biff export")
        options="$common --all --format"
        files='@(bif|BIF|biff|BIFF|cbf|CBF)'
        ;;
    mus)
        options="$common --json"
        files='@(mus|MUS)'
        ;;
    waveform)
        options="$common $entry --width --height"
        files=''
        ;;
    "game list")
        options="$common --json --search"
        files='@(key|KEY)'
        ;;
    "game export")
        options="$common --all --search --format"
        files='@(key|KEY)'
        ;;
    "game play" | "game restore")
        options="$common"
        files='@(key|KEY)'
        ;;
    "game replace")
        options="$common --bitrate --lossless"
        files=''
        ;;
    *)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    if [ -n "$files" ]; then
        # The extensions are an extended pattern; the caller's shell options stay as they were.
        local extglob
        extglob=$(shopt -p extglob)
        shopt -s extglob
        COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!*.$files" -- "$cur"))
        eval "$extglob"
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _skaldwick_cli skaldwick-cli
