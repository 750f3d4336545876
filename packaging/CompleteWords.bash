#!/usr/bin/env bash
# CompleteWords.bash COMPLETION_FILE 'LINE': loads the completion script as
# bash does and prints, one a line, what it offers for the last word of the
# command line LINE, its words split at blanks (a blank at the end of LINE
# completes a new, empty word).
set -u
source "$1" || exit 1
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
program=${COMP_WORDS[0]}
function=$(complete -p "$program" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "no completion registered for $program" >&2; exit 1; }
"$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
