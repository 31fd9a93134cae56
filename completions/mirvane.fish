# fish completion for mirvane: options, the code pages after --code-page (as --code-page=CP
# or --code-page CP), system macro files (files ending in .MAC or .mac) for the first file
# name, texts (.TXT or .txt) for the second, and folders.
# After "--" only file names are completed.

# The file names before the word being completed: words that are no options ("-" is one), the
# value of --code-page left out, and every word after "--".
function __mirvane_file_count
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

function __mirvane_options_end
    contains -- -- (commandline -opc)
end

# Folders, and the files whose name ends in one of the extensions given (without the dot).
function __mirvane_files
    set -l pattern '\.('(string join '|' -- $argv)')$'
    for path in (complete -C"__fish_command_without_completions "(commandline -ct))
        set path (string replace -r -- '\t.*' '' $path)
        if string match -q -- '*/' $path; or string match -qr -- $pattern $path
            echo $path
        end
    end
end

complete -c mirvane -f
set -l options 'not __mirvane_options_end'
complete -c mirvane -n $options -l code-page -x -a '437 850 932' -d 'write the text in UTF-8, read from code page CP'
complete -c mirvane -n $options -l dump -d 'write an annotated listing of the file instead of the text'
complete -c mirvane -n $options -l force -d 'replace an output that is read-only or a system macro file'
complete -c mirvane -n $options -s h -l help -d 'show this help'
complete -c mirvane -n $options -l locate -d 'begin each message with the name of its file'
complete -c mirvane -n $options -s n -l no-clobber -d 'never replace an existing file'
complete -c mirvane -n $options -s q -l quiet -d 'print no notes'
complete -c mirvane -n $options -s V -l version -d 'show the version'
complete -c mirvane -n 'test (__mirvane_file_count) -eq 0' -a '(__mirvane_files MAC mac)'
complete -c mirvane -n 'test (__mirvane_file_count) -eq 1' -a '(__mirvane_files TXT txt)'
