-- Neovim's built-in client with kastrel-lsp, headless, through the package's own set-up (the
-- ftplugin's snippet, vim.lsp.start_client): run as
--   nvim --headless -u NONE -i NONE --cmd 'set rtp^=editors/vim' -c 'luafile editors/test/nvim-lsp.lua'
-- with KASTREL_LSP the server program and KASTREL_EXAMPLES the folder of the examples.
-- Neovim 0.7 negotiates no position encoding and has no semantic tokens, so it is served
-- UTF-16: with a code page the file is UTF-8 and the columns Neovim gets must land on the
-- bytes where the faults are, after letters of two bytes. Checks the diagnostics of an
-- example with a skipped character (no code page, Latin-1) and of a source with a skipped
-- key name after accented letters (code page 850), a completion after '{' and a hover.
-- Prints a line for each failure and "N passed, N failed"; exits non-zero on a failure.
local passed, failures = 0, {}
local function check(ok, what)
  if ok then passed = passed + 1 else table.insert(failures, what) end
end

vim.cmd("set nocompatible noswapfile")
vim.cmd("filetype plugin on")
vim.cmd("syntax on")
vim.g.kastrel_lsp_cmd = os.getenv("KASTREL_LSP")
local examples = os.getenv("KASTREL_EXAMPLES")

local function wait_for(what, condition)
  local ok = vim.wait(15000, condition, 20)
  check(ok, "timed out waiting for " .. what)
  return ok
end

local function kastrel_client(bufnr)
  for _, client in pairs(vim.lsp.buf_get_clients(bufnr)) do
    if client.name == "kastrel-lsp" then return client end
  end
end

local function request(bufnr, method, params)
  local replies = vim.lsp.buf_request_sync(bufnr, method, params, 10000) or {}
  for _, reply in pairs(replies) do
    check(reply.err == nil, method .. " failed: " .. vim.inspect(reply.err))
    return reply.result
  end
  check(false, method .. ": no reply")
end

-- Opens a file, waits for the snippet's client and the first diagnostics; gives the buffer
-- and its diagnostics in line and column order.
local function open(path)
  vim.cmd("edit! " .. vim.fn.fnameescape(path))
  local bufnr = vim.api.nvim_get_current_buf()
  check(vim.bo[bufnr].filetype == "kastrel", path .. ": filetype " .. vim.bo[bufnr].filetype)
  wait_for("kastrel-lsp to attach to " .. path, function()
    local client = kastrel_client(bufnr)
    return client ~= nil and client.initialized
  end)
  wait_for("the diagnostics of " .. path, function() return #vim.diagnostic.get(bufnr) > 0 end)
  local diagnostics = vim.diagnostic.get(bufnr)
  table.sort(diagnostics, function(a, b)
    if a.lnum ~= b.lnum then return a.lnum < b.lnum end
    if a.col ~= b.col then return a.col < b.col end
    return a.severity < b.severity
  end)
  return bufnr, diagnostics
end

local function has_diagnostic(diagnostics, want)
  for _, d in ipairs(diagnostics) do
    if d.lnum == want.lnum and d.col == want.col and d.end_col == want.end_col
        and d.severity == want.severity and d.message == want.message then
      return true
    end
  end
  return false
end

local function stop_all()
  local ids = {}
  for _, client in pairs(vim.lsp.get_active_clients()) do
    table.insert(ids, client.id)
    client.stop()
  end
  wait_for("the servers to stop", function()
    for _, id in ipairs(ids) do
      if vim.lsp.get_client_by_id(id) ~= nil then return false end
    end
    return true
  end)
end

-- 1. twobyte.txt without a code page: read as Latin-1, each byte one character; its line 14
-- holds the double-byte character 82 F1, which no key types.
do
  local bufnr, diagnostics = open(examples .. "/twobyte.txt")
  local client = kastrel_client(bufnr)
  check(client and client.offset_encoding == "utf-16", "served in " .. tostring(client and client.offset_encoding))
  check(vim.bo[bufnr].fileencoding == "latin1", "twobyte.txt read as " .. vim.bo[bufnr].fileencoding)
  -- '{Fn+F3}="' (9 bytes), the title's four characters (7 bytes in UTF-8), '",' and 82 B1
  -- (4 bytes): the skipped character starts at byte 22, and is two characters of two bytes.
  check(has_diagnostic(diagnostics, { lnum = 13, col = 22, end_col = 26, severity = vim.diagnostic.severity.WARN,
                                      message = "skipped : \u{82}\u{f1}" }),
        "twobyte.txt: " .. vim.inspect(diagnostics))
  stop_all()
end

-- 2. With code page 850 the file is UTF-8: a skipped key name after "Café" and "Crème".
local work = vim.fn.tempname()
vim.fn.mkdir(work, "p")
local source = work .. "/accents.txt"
vim.fn.writefile({ '{Fn+F1}="Café",Crème{HELP}x{Enter}', "{Fn+F2}=Ünï{Entr}", "{" }, source, "b")
vim.g.kastrel_code_page = "850"
do
  local bufnr, diagnostics = open(source)
  check(vim.bo[bufnr].fileencoding == "utf-8", "accents.txt read as " .. vim.bo[bufnr].fileencoding)
  local warn, err = vim.diagnostic.severity.WARN, vim.diagnostic.severity.ERROR
  check(has_diagnostic(diagnostics, { lnum = 0, col = 22, end_col = 28, severity = warn, message = "skipped : {HELP}" }),
        "line 1: " .. vim.inspect(diagnostics))
  check(has_diagnostic(diagnostics, { lnum = 1, col = 13, end_col = 19, severity = warn, message = "skipped : {ENTR}" }),
        "line 2: " .. vim.inspect(diagnostics))
  check(has_diagnostic(diagnostics, { lnum = 2, col = 0, end_col = 1, severity = err,
                                      message = "key name is not closed by }" }),
        "line 3: " .. vim.inspect(diagnostics))

  -- Completion right after the '{' of the last line: every key name, with its pair.
  local completion = request(bufnr, "textDocument/completion",
                             { textDocument = { uri = vim.uri_from_bufnr(bufnr) }, position = { line = 2, character = 1 } })
  local items = completion and (completion.items or completion) or {}
  local enter
  for _, item in ipairs(items) do
    if item.label == "{Enter}" then enter = item end
  end
  check(#items >= 180, "completion gives " .. #items .. " items")
  check(enter ~= nil and enter.detail and enter.detail:find("0D 1C", 1, true) ~= nil,
        "completion of {Enter}: " .. vim.inspect(enter))

  -- Hover on {Enter} of line 1, after the accented letters: its keystroke pair.
  local hover = request(bufnr, "textDocument/hover",
                        { textDocument = { uri = vim.uri_from_bufnr(bufnr) }, position = { line = 0, character = 28 } })
  local value = hover and hover.contents and (hover.contents.value or hover.contents) or ""
  check(type(value) == "string" and value:find("{Enter}", 1, true) ~= nil and value:find("0D 1C", 1, true) ~= nil,
        "hover: " .. vim.inspect(hover))
  check(hover and hover.range and hover.range.start.character == 27 and hover.range["end"].character == 34,
        "hover range in UTF-16: " .. vim.inspect(hover and hover.range))
  stop_all()
end
vim.fn.delete(work, "rf")

local lines = {}
for _, failure in ipairs(failures) do table.insert(lines, "FAIL " .. failure) end
table.insert(lines, string.format("%d passed, %d failed", passed, #failures))
vim.fn.writefile(lines, "/dev/stdout")
vim.cmd(#failures == 0 and "qall!" or "cquit!")
