-- Neovim's built-in client for kastrel-lsp: one server for every macro source buffer, started
-- with the kastrel settings of the g:kastrel_* variables (see ftplugin/kastrel.vim). Neovim
-- 0.7 negotiates no position encoding, so the server counts in UTF-16, its default.
local M = {}

local client_id = nil

-- The settings as the server reads them under "kastrel".
function M.settings()
  local code_page = vim.g.kastrel_code_page
  if code_page == nil or code_page == "" or code_page == 0 then
    code_page = vim.NIL
  else
    code_page = tostring(code_page)
  end
  local lints = vim.g.kastrel_lints
  if type(lints) ~= "table" or vim.tbl_isempty(lints) then
    lints = vim.empty_dict()
  end
  local strict = vim.g.kastrel_strict
  return { codePage = code_page, strict = strict == true or strict == 1, lints = lints }
end

-- Starts the server if it does not run yet and attaches the buffer (the current one by
-- default) to it; gives the client's id.
function M.attach(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
    local settings = M.settings()
    client_id = vim.lsp.start_client({
      name = "kastrel-lsp",
      cmd = { vim.g.kastrel_lsp_cmd or "kastrel-lsp" },
      root_dir = vim.fn.getcwd(),
      init_options = { kastrel = settings },
      settings = { kastrel = settings },
    })
  end
  if client_id ~= nil then
    vim.lsp.buf_attach_client(bufnr, client_id)
  end
  return client_id
end

return M
