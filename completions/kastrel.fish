# fish completion for kastrel: options, the code pages after --code-page (as --code-page=CP
# or --code-page CP), macro sources (files ending in .txt or .TXT) for the first file name,
# system macro files (.MAC or .mac) for the second, and folders.
# After "--" only file names are completed.

# The file names before the word being completed: words that are no options ("-" is one), the
# value of --code-page left out, and every word after "--".
function __kastrel_file_count
    set -l count 0
    set -l ended 0
    set -l skip 0
    for word in (commandline -opc)[2..-1]
        if test $skip -eq 1
            set skip 0
        else if test $ended -eq 1
            set count (math $count + 1)
        else if test "$word" = --
            set ended 1
        else if test "$word" = --code-page
            set skip 1
        else if not string match -qr -- '^-.' $word
            set count (math $count + 1)
        end
    end
    echo $count
end

function __kastrel_options_end
    contains -- -- (commandline -opc)
end

# Folders, and the files whose name ends in one of the extensions given (without the dot).
function __kastrel_files
    set -l pattern '\.('(string join '|' -- $argv)')$'
    for path in (complete -C"__fish_command_without_completions "(commandline -ct))
        set path (string replace -r -- '\t.*' '' $path)
        if string match -q -- '*/' $path; or string match -qr -- $pattern $path
            echo $path
        end
    end
end

complete -c kastrel -f
set -l options 'not __kastrel_options_end'
complete -c kastrel -n $options -l check -d 'compile and report, write no file'
complete -c kastrel -n $options -l code-page -x -a '437 850 932' -d 'read a UTF-8 source, typed in code page CP'
complete -c kastrel -n $options -l force -d 'replace an output that is read-only or no system macro file'
complete -c kastrel -n $options -s h -l help -d 'show this help'
complete -c kastrel -n $options -l lint -d 'also warn of likely mistakes (implies --locate)'
complete -c kastrel -n $options -l list-keys -d 'list every key name and its keystroke pair'
complete -c kastrel -n $options -l locate -d 'begin each message with its file, line and column'
complete -c kastrel -n $options -s n -l no-clobber -d 'never replace an existing file'
complete -c kastrel -n $options -s q -l quiet -d 'leave out notes, lints and the reports a run goes on after'
complete -c kastrel -n $options -l strict -d 'end the run at the first skipped character or key name'
complete -c kastrel -n $options -s V -l version -d 'show the version'
complete -c kastrel -n 'test (__kastrel_file_count) -eq 0' -a '(__kastrel_files txt TXT)'
complete -c kastrel -n 'test (__kastrel_file_count) -eq 1' -a '(__kastrel_files MAC mac)'
