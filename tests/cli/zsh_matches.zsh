#!/usr/bin/env zsh
# Usage: zsh_matches.zsh FOLDER LINE [DUMP]
#
# Prints what zsh's completion offers for the word at the end of LINE, one
# match a line, with the completion functions of FOLDER first in fpath: an
# interactive zsh without start-up files runs on a pseudo-terminal, LINE is
# typed with a Tab bound to complete-word, and compadd, wrapped, writes down
# every match it is given (with its -S suffix; without the part of the word
# that compset moved to IPREFIX). DUMP is compinit's dump file, made by the
# first call and read by the later ones, which then start ten times faster.
emulate -L zsh
zmodload zsh/zpty || exit 2
folder=$1 line=$2 dump=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-zsh-XXXXXX") || exit 2
trap 'zpty -d capture 2> /dev/null; rm -rf $work' EXIT
matches=$work/matches
init="compinit -u -D"
[[ -n $dump ]] && init="compinit -u -d ${(q)dump}"
cat > $work/setup.zsh <<SETUP
PS1= PS2= RPS1=
fpath=(${(q)folder} \$fpath)
autoload -Uz compinit && $init
zstyle ':completion:*' insert-tab false
zstyle ':completion:*' list-grouped false
bindkey '^I' complete-word
compadd() {
    # A call asking what would match (-O, -A, -D) adds nothing.
    if [[ \${(j: :)@[1,(i)--]} == *-[OAD]* ]]; then
        builtin compadd "\$@"
        return
    fi
    local -a hits
    local suffix= i
    for (( i = 1; i <= \$#; i++ )); do
        case \${@[i]} in
            --) break ;;
            -S) suffix=\${@[i+1]} ;;
            -S?*) suffix=\${@[i]#-S} ;;
        esac
    done
    builtin compadd -O hits "\$@"
    (( \$#hits )) && print -rl -- \${^hits}\$suffix >> ${(q)matches}
    builtin compadd "\$@"
}
comppostfuncs=(_kelvo_done)
_kelvo_done() { print -r -- END-OF-MATCHES >> ${(q)matches} }
SETUP
: > $matches
zpty capture zsh -f -i
zpty -w capture "source ${(q)work}/setup.zsh"
zpty -w -n capture "$line"$'\t'
for (( i = 0; i < 100; i++ )); do
    grep -qx END-OF-MATCHES $matches && break
    sleep 0.05
done
grep -qx END-OF-MATCHES $matches || { print -u2 "zsh_matches: no completion within 5 s"; exit 2 }
grep -vx END-OF-MATCHES $matches | sort -u
