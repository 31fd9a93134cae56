# For .ci/completion-check: completes each line given (one per argument, after the project's
# root) in an interactive zsh on a pseudo-terminal that loads the project's completions, as
# the Tab key would, and prints the matches offered for it, sorted, on one line.
#   zsh -f complete_in_zsh.zsh ROOT LINE...
zmodload zsh/zpty
root=$1
shift
out=$(mktemp)
zpty -b z zsh -f -i
zpty -w z "PS1=; fpath=($root/completions \$fpath); autoload -Uz compinit; compinit -u -D"
# compadd adds its matches as ever, and those of a call that adds (no -O, -A or -D: those
# only fill arrays) are recorded in the file, folders with a '/'.
zpty -w z "compadd() { local -a __hits; local w; for w in \"\$@\"; do [[ \$w == -[OAD] ]] && { builtin compadd \"\$@\"; return; }; [[ \$w == - || \$w == -- ]] && break; done; builtin compadd -O __hits \"\$@\"; builtin compadd \"\$@\" || return; local h; for h in \$__hits; do [[ -d \$h ]] && h=\$h/; print -r -- \$h >>$out; done; }"
zpty -w z "recorded() { zle list-choices; print -r -- '<done>' >>$out; }; zle -N recorded; bindkey '^I' recorded"
for line in "$@"; do
    : >$out
    zpty -w -n z "$line"$'\t'
    for i in {1..200}; do
        grep -q '^<done>$' $out && break
        sleep 0.05
    done
    zpty -w -n z $'\C-u'
    grep -v '^<done>$' $out | LC_ALL=C sort -u | paste -sd ' '
done
zpty -d z
rm -f $out
