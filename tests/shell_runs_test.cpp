// Runs as a user types them in a shell: globs that make a source the output name, names with
// ./ and ../ and folders with dots, existing outputs of each kind, --force and --no-clobber,
// and outputs that are standard output by another name. Each row runs through /bin/sh in a
// fresh folder and is checked byte for byte: both streams, the exit status and every file left.
#include <gtest/gtest.h>

#include <string>

#include "expected_messages.h"
#include "macro_files.h"
#include "stream_case.h"

namespace {

const std::string SIGN = "{Fn+F2}=\"Signature\",Best regards";
const std::string SIGN_FILE = expected_file({{2, "Signature",
                                              "42 30 65 12 73 1F 74 14 20 39 72 13 65 12 67 22 "
                                              "61 1E 72 13 64 20 73 1F"}});
const std::string SIGN_TEXT = "{Fn+F2}=\"Signature\",\nBest regards\r\n\r\n";
const std::string HELP = "{Fn+F1}=\"Help\",{HELP}{F1}";
const std::string HELP_FILE = expected_file({{1, "Help", "00 3B"}});
const std::string SKIPPED_HELP = "skipped : {HELP}\n";
const std::string FORMER_MAC = "SM a former macro file";
const std::string FORMER_TEXT = "a former text\r\n";
const char* const FOLDER = "<not a regular file>";

TEST(KastrelShellRuns, GlobsNamesAndExistingOutputs)
{
    const Files two = {{"macros.txt", HELP}, {"sign.txt", SIGN}};
    const Files sign = {{"sign.txt", SIGN}};
    const Files signAndMac = {{"sign.txt", SIGN}, {"sign.MAC", FORMER_MAC}};
    const Files signAndText = {{"sign.txt", SIGN}, {"sign.MAC", FORMER_TEXT}};
    const Files signWritten = {{"sign.txt", SIGN}, {"sign.MAC", SIGN_FILE}};
    // clang-format off
    const ShellCase rows[] = {
        {"a glob of two sources: the second is no macro file", two, "exec \"$0\" *.txt",
         TEXT_NOT_MACRO_OUTPUT, "", 1, two},
        {"--force replaces it all the same", two, "exec \"$0\" --force *.txt", SKIPPED_HELP, "",
         0, {{"macros.txt", HELP}, {"sign.txt", HELP_FILE}}},
        {"--force then -n: the last wins", two, "exec \"$0\" --force -n *.txt", TEXT_EXISTS, "", 1,
         two},
        {"-n then --force: the last wins", two, "exec \"$0\" -n --force *.txt", SKIPPED_HELP, "",
         0, {{"macros.txt", HELP}, {"sign.txt", HELP_FILE}}},
        {"./ stays in the folder", sign, "exec \"$0\" ./sign.txt", "", "", 0, signWritten},
        {"../ writes beside the source", sign,
         "mkdir d && cd d && \"$0\" ../sign.txt; s=$?; cd .. && rmdir d; exit $s", "", "", 0,
         signWritten},
        {"a folder with a dot keeps the name whole", sign,
         "mkdir work.d && mv sign.txt work.d/macros && \"$0\" work.d/macros; s=$?;"
         " mv work.d/* . && rmdir work.d; exit $s", "", "", 0,
         {{"macros", SIGN}, {"macros.MAC", SIGN_FILE}}},
        {"a hidden source keeps its name", {{".notes.txt", SIGN}}, "exec \"$0\" .notes.txt", "",
         "", 0, {{".notes.txt", SIGN}, {".notes.MAC", SIGN_FILE}}},
        {"../ with several dots", {{"a.b.txt", SIGN}},
         "mkdir d && cd d && \"$0\" ../a.b.txt; s=$?; cd .. && rmdir d; exit $s", "", "", 0,
         {{"a.b.txt", SIGN}, {"a.MAC", SIGN_FILE}}},
        {"an existing macro file is replaced", signAndMac, "exec \"$0\" sign.txt", "", "", 0,
         signWritten},
        {"an existing empty file is replaced", {{"sign.txt", SIGN}, {"sign.MAC", ""}},
         "exec \"$0\" sign.txt", "", "", 0, signWritten},
        {"an existing text is refused", signAndText, "exec \"$0\" sign.txt",
         TEXT_NOT_MACRO_OUTPUT, "", 1, signAndText},
        {"an existing text under --force", signAndText, "exec \"$0\" --force sign.txt", "", "", 0,
         signWritten},
        {"-n refuses an existing macro file", signAndMac, "exec \"$0\" -n sign.txt", TEXT_EXISTS,
         "", 1, signAndMac},
        {"--no-clobber comes before the kind check", signAndText,
         "exec \"$0\" --no-clobber sign.txt", TEXT_EXISTS, "", 1, signAndText},
        {"-n writes a new file", sign, "exec \"$0\" -n sign.txt", "", "", 0, signWritten},
        {"-n leaves a device alone", sign, "exec \"$0\" -n sign.txt /dev/./null", "", "", 0, sign},
        {"-n leaves standard output alone", sign, "exec \"$0\" -n sign.txt - > got.MAC", "", "", 0,
         {{"sign.txt", SIGN}, {"got.MAC", SIGN_FILE}}},
        {"-n to a link that leads to a file", signAndMac,
         "ln -s sign.MAC link.MAC && exec \"$0\" -n sign.txt link.MAC", TEXT_EXISTS, "", 1,
         {{"sign.txt", SIGN}, {"sign.MAC", FORMER_MAC}, {"link.MAC", FORMER_MAC}}},
        {"the kind check follows a link", signAndText,
         "ln -s sign.MAC link.MAC && exec \"$0\" sign.txt link.MAC", TEXT_NOT_MACRO_OUTPUT, "", 1,
         {{"sign.txt", SIGN}, {"sign.MAC", FORMER_TEXT}, {"link.MAC", FORMER_TEXT}}},
        {"-n leaves a FIFO alone", sign,
         "mkfifo f.MAC && { cat f.MAC > got.MAC & } && \"$0\" -n sign.txt f.MAC; s=$?; wait;"
         " rm f.MAC; exit $s",
         "", "", 0, {{"sign.txt", SIGN}, {"got.MAC", SIGN_FILE}}},
        {"-n and a link that leads nowhere yet: a new file", sign,
         "ln -s new.MAC link.MAC && exec \"$0\" -n sign.txt link.MAC", "", "", 0,
         {{"sign.txt", SIGN}, {"new.MAC", SIGN_FILE}, {"link.MAC", SIGN_FILE}}},
        {"a folder as the output comes before -n", sign, "mkdir d.MAC && \"$0\" -n sign.txt d;"
         " s=$?; rmdir d.MAC; exit $s", TEXT_CANNOT_CREATE, "", 1, sign},
        {"one byte S is no macro file", {{"sign.txt", SIGN}, {"sign.MAC", "S"}},
         "exec \"$0\" sign.txt", TEXT_NOT_MACRO_OUTPUT, "", 1,
         {{"sign.txt", SIGN}, {"sign.MAC", "S"}}},
        {"one folder as input and output: the same", sign,
         "mkdir d.x && \"$0\" d.x d.x; s=$?; rmdir d.x; exit $s", TEXT_SAME_FILE, "", 1, sign},
        {"the same file comes before -n", {{"m.MAC", SIGN}}, "exec \"$0\" -n m.MAC",
         TEXT_SAME_FILE, "", 1, {{"m.MAC", SIGN}}},
        {"a missing folder comes before -n", sign, "exec \"$0\" -n sign.txt d/x.MAC",
         TEXT_CANNOT_CREATE, "", 1, sign},
        {"a link to standard output: the reports go to standard error", {{"help.txt", HELP}},
         "ln -s /dev/stdout so.MAC && exec \"$0\" help.txt so.MAC", HELP_FILE, SKIPPED_HELP, 0,
         {{"help.txt", HELP}, {"so.MAC", FOLDER}}},
        {"/proc/self/fd/1 is standard output", {{"help.txt", HELP}},
         "exec \"$0\" help.txt /proc/self/./fd/1", HELP_FILE, SKIPPED_HELP, 0, {{"help.txt", HELP}}},
        {"standard output by another name appended to the source", {{"t.txt", HELP}},
         "exec \"$0\" t.txt /dev/./stdout >> t.txt", "", TEXT_SAME_FILE, 1, {{"t.txt", HELP}}},
        {"standard output by another name, a file of its own", {{"help.txt", HELP}},
         "exec \"$0\" help.txt /dev/./stdout > o.MAC", "", SKIPPED_HELP, 0,
         {{"help.txt", HELP}, {"o.MAC", HELP_FILE}}},
    };
    // clang-format on
    for (const ShellCase& row : rows)
        expect_shell(kastrel_path(), row);
}

TEST(MirvaneShellRuns, GlobsNamesAndExistingOutputs)
{
    const Files two = {{"a.MAC", HELP_FILE}, {"b.MAC", SIGN_FILE}};
    const Files sign = {{"sign.MAC", SIGN_FILE}};
    const Files signWritten = {{"sign.MAC", SIGN_FILE}, {"sign.TXT", SIGN_TEXT}};
    const Files signAndText = {{"sign.MAC", SIGN_FILE}, {"sign.TXT", FORMER_TEXT}};
    const Files signAndMac = {{"sign.MAC", SIGN_FILE}, {"sign.TXT", FORMER_MAC}};
    const std::string helpText = "{Fn+F1}=\"Help\",\n{F1}\r\n\r\n";
    // clang-format off
    const ShellCase rows[] = {
        {"a glob of two macro files: the second is one", two, "exec \"$0\" *.MAC",
         TEXT_MACRO_OUTPUT, "", 1, two},
        {"--force replaces it all the same", two, "exec \"$0\" --force *.MAC", "", "", 0,
         {{"a.MAC", HELP_FILE}, {"b.MAC", helpText}}},
        {"--force then --no-clobber: the last wins", two, "exec \"$0\" --force --no-clobber *.MAC",
         TEXT_EXISTS, "", 1, two},
        {"../ writes beside the input", sign,
         "mkdir d && cd d && \"$0\" ../sign.MAC; s=$?; cd .. && rmdir d; exit $s", "", "", 0,
         signWritten},
        {"./ before the name", sign, "exec \"$0\" ./sign.MAC", "", "", 0, signWritten},
        {"the '.' of ./ counts: no .MAC is added", sign, "exec \"$0\" ./sign", TEXT_NOT_FOUND, "",
         1, sign},
        {"a folder with a dot keeps the name whole", sign,
         "mkdir d.old && mv sign.MAC d.old/w && \"$0\" d.old/w; s=$?;"
         " mv d.old/* . && rmdir d.old; exit $s", "", "", 0,
         {{"w", SIGN_FILE}, {"w.TXT", SIGN_TEXT}}},
        {"an existing text is replaced", signAndText, "exec \"$0\" sign", "", "", 0, signWritten},
        {"an existing macro file is refused", signAndMac, "exec \"$0\" sign",
         TEXT_MACRO_OUTPUT, "", 1, signAndMac},
        {"an existing macro file under --force", signAndMac, "exec \"$0\" --force sign", "", "", 0,
         signWritten},
        {"-n refuses an existing text", signAndText, "exec \"$0\" -n sign", TEXT_EXISTS, "", 1,
         signAndText},
        {"-n writes a new file", sign, "exec \"$0\" -n sign", "", "", 0, signWritten},
        {"one folder as input and output: the same", sign,
         "mkdir d && cd d && \"$0\" .. .; s=$?; cd .. && rmdir d; exit $s", TEXT_SAME_FILE, "", 1,
         sign},
        {"a link to standard output", sign,
         "ln -s /dev/stdout so.TXT && exec \"$0\" sign.MAC so.TXT", SIGN_TEXT, "", 0,
         {{"sign.MAC", SIGN_FILE}, {"so.TXT", FOLDER}}},
        {"/proc/self/fd/1 is standard output", {{"x.MAC", "hello"}},
         "exec \"$0\" x /proc/self/fd/1", "", text_not_macro_file("x.MAC"), 1, {{"x.MAC", "hello"}}},
        {"a file that is no macro file, to standard output by a link", {{"x.MAC", "hello"}},
         "ln -s /dev/stdout so.TXT && exec \"$0\" x so.TXT", "", text_not_macro_file("x.MAC"), 1,
         {{"x.MAC", "hello"}, {"so.TXT", FOLDER}}},
    };
    // clang-format on
    for (const ShellCase& row : rows)
        expect_shell(mirvane_path(), row);
}

}  // namespace
