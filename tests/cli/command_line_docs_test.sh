#!/usr/bin/env bash
# command_line_docs_test.sh CLI COMPLETION MANPAGE: the bash completion offers exactly the commands
# of `CLI --help` and, for each command, exactly the options of `CLI COMMAND --help`; the manual
# page names every one of them.
set -euo pipefail
cli=$1 completion=$2 manpage=$3
# shellcheck source=/dev/null
source "$completion"

passed=0 failed=0
check() { # what expected actual
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  --help:     %s\n  completion: %s\n' "$1" "$2" "$3"
    fi
}

# What the completion offers for the words given, the last one being completed; sorted, one line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _skaldwick_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

# The commands of the overview: the first words of the lines under "Commands:" ("biff list", ...).
mapfile -t commands < <("$cli" --help | awk '
    /^Commands:/ { on = 1; next }
    on && /^$/ { exit }
    on && /^  [a-z]/ { if ($1 == "biff" || $1 == "game") print $1 " " $2; else print $1 }')
[ ${#commands[@]} -gt 0 ] || { echo "FAIL no commands in skaldwick-cli --help"; exit 1; }

tops=$(printf '%s\n' "${commands[@]%% *}" help | sort -u | tr '\n' ' ')
check "commands" "$tops" "$(offered skaldwick-cli '' | tr ' ' '\n' | grep -v '^-' | sort | tr '\n' ' ')"
for group in biff game; do
    check "$group commands" "$(printf '%s\n' "${commands[@]}" | awk -v g=$group '$1 == g { print $2 }' |
        sort | tr '\n' ' ')" "$(offered skaldwick-cli $group '')"
done

for command in "${commands[@]}"; do
    read -ra words <<<"$command"
    # The option column of the help's "Options:" section: "-h, --help", "--entry <N>", ...
    options=$("$cli" "${words[@]}" --help | awk '
        /^Options:/ { on = 1; next }
        on && /^$/ { exit }
        on && /^  -/ { sub(/^  /, ""); sub(/  .*/, ""); print }' |
        grep -oE -- '--?[a-z][-a-z]*' | sort | tr '\n' ' ')
    [ -n "$options" ] || { echo "FAIL no options in '$command --help'"; exit 1; }
    check "$command options" "$options" "$(offered skaldwick-cli "${words[@]}" -)"
    for option in $options; do
        if grep -qF -- "${option//-/\\-}" "$manpage"; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAIL the manual page does not name $option of '$command'"
        fi
    done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
