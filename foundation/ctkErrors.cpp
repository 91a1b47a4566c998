/*
 * Turns error codes into names for reports, carries them in exceptions, and passes plain messages
 * to a replaceable hook. The registry keeps pointers into the constant table below, and
 * pszErrorName reaches it through Lookup, which builds it if needed. An exception owns a private
 * copy of its text, so construction, assignment and SetText all go through pszCopy.
 */
#include "foundation/ctkErrors.h"

#include <cstdio>
#include <cstring>

namespace {

// Registration order matters: the three PPERR_ codes share one value and the
// first registration wins. Keep in step with the enumeration in ctkErrors.h.
const ctkErrorInfo kErrorTable[] = {
    {ERR_COMPILER_UNSPECIFIED, "ERR_COMPILER_UNSPECIFIED"},
    {ERR_UNSUPPORTED, "ERR_UNSUPPORTED"},
    {ERR_INVALID_RULE, "ERR_INVALID_RULE"},
    {ERR_INVALID_TOKEN, "ERR_INVALID_TOKEN"},
    {ERR_UNEXPECTED_TOKEN, "ERR_UNEXPECTED_TOKEN"},
    {ERR_PUTBACK_UNEXPECTED, "ERR_PUTBACK_UNEXPECTED"},
    {ERR_CONTEXT_DOES_NOT_EXIST, "ERR_CONTEXT_DOES_NOT_EXIST"},
    {ERR_TOKEN_RULE_INIT, "ERR_TOKEN_RULE_INIT"},
    {ERR_UNEXPECTED_NULL_PARAMETER, "ERR_UNEXPECTED_NULL_PARAMETER"},
    {ERR_READ_PAST_EOF, "ERR_READ_PAST_EOF"},
    {ERR_INVALID_RULE_SET, "ERR_INVALID_RULE_SET"},
    {LEXERR_BRACE_LEVEL_PAST_LAST, "LEXERR_BRACE_LEVEL_PAST_LAST"},
    {LEXERR_INVALID_ESCAPE_SEQUENCE, "LEXERR_INVALID_ESCAPE_SEQUENCE"},
    {PPERR_INVALID_COMMAND, "PPERR_INVALID_COMMAND"},
    {PPERR_INVALID_ARGS, "PPERR_INVALID_ARGS"},
    {PPERR_NO_MATCHING_BRACE, "PPERR_NO_MATCHING_BRACE"},
    {ANERR_RULEDEF_WRONG, "ANERR_RULEDEF_WRONG"},
    {ANERR_RULEDEF_EXPR_WRONG, "ANERR_RULEDEF_EXPR_WRONG"},
    {ANERR_RULEDEF_EXPR_EMPTY, "ANERR_RULEDEF_EXPR_EMPTY"},
    {ANERR_RULEDEF_PART_UNDEFINED, "ANERR_RULEDEF_PART_UNDEFINED"},
    {ANERR_UNKNOWN_RULE, "ANERR_UNKNOWN_RULE"},
    {ANERR_RULEDEF_INVALID, "ANERR_RULEDEF_INVALID"},
    {ANERR_WRONG_CUSTID, "ANERR_WRONG_CUSTID"},
    {ANERR_DUPLICATE_CUSTID, "ANERR_DUPLICATE_CUSTID"},
    {ANERR_NESTING_TOO_DEEP, "ANERR_NESTING_TOO_DEEP"},
    {ANERR_BUDGET_EXCEEDED, "ANERR_BUDGET_EXCEEDED"},
    {ANERR_RULE_CYCLE, "ANERR_RULE_CYCLE"},
    {ERR_CANCELLED, "ERR_CANCELLED"},
};

// Null stays null, so an exception without a text differs from one with an empty text. The caller
// owns the array and frees it with delete[].
char* pszCopy(const char* psz) {
  if (psz == nullptr) return nullptr;
  const std::size_t n = std::strlen(psz);
  char* p = new char[n + 1];
  std::memcpy(p, psz, n + 1);
  return p;
}

void vNotifyStderr(const char* pszMessage) { std::fprintf(stderr, "%s\n", pszMessage); }

// Never null, because vSetNotifyHook puts the default back when given a null hook; vNotify
// therefore calls it unchecked.
ctkNotifyHook g_notifyHook = &vNotifyStderr;

}  // namespace

ctkErrorRegistry::ctkErrorRegistry() {
  for (const ctkErrorInfo& info : kErrorTable) vRegister(info);
}

ctkErrorRegistry& ctkErrorRegistry::Instance() {
  // kErrorTable is constant-initialised, so the registry fills correctly even when another file's
  // static initialiser calls first.
  static ctkErrorRegistry registry;
  return registry;
}

const ctkErrorInfo* ctkErrorRegistry::Lookup(std::int32_t nCode) {
  const auto& map = Instance().m_map;
  const auto it = map.find(nCode);
  return it == map.end() ? nullptr : it->second;
}

// Stores the address, not a copy, so the entry must outlive the registry. emplace skips a key
// already present: 0x812E0080 reads as PPERR_INVALID_COMMAND even when raised as
// PPERR_NO_MATCHING_BRACE.
void ctkErrorRegistry::vRegister(const ctkErrorInfo& info) { m_map.emplace(info.nCode, &info); }

// Touch the registry during static initialisation, as the application expects
// it filled before its own start-up code runs.
static const bool g_bRegistryFilled = (ctkErrorRegistry::Instance(), true);

ctkExceptionBase::ctkExceptionBase(std::int32_t nCode, const char* pszText, std::int32_t nValue)
    : m_nCode(nCode), m_pszText(pszCopy(pszText)), m_nValue(nValue) {}

ctkExceptionBase::ctkExceptionBase(const ctkExceptionBase& other)
    : m_nCode(other.m_nCode), m_pszText(pszCopy(other.m_pszText)),
      m_nValue(other.m_nValue),
      m_nLine(other.m_nLine) {}

ctkExceptionBase& ctkExceptionBase::operator=(const ctkExceptionBase& other) {
  if (this != &other) {
    m_nCode = other.m_nCode;
    m_nValue = other.m_nValue;
    m_nLine = other.m_nLine;
    SetText(other.m_pszText);
  }
  return *this;
}

ctkExceptionBase::~ctkExceptionBase() { delete[] m_pszText; }

void ctkExceptionBase::SetText(const char* pszText) {
  // Copying before freeing lets pszText point into the current text, and keeps that text if the
  // allocation throws.
  char* const p = pszCopy(pszText);
  delete[] m_pszText;
  m_pszText = p;
}

const char* pszErrorName(std::int32_t nCode) {
  if (const ctkErrorInfo* info = ctkErrorRegistry::Lookup(nCode)) return info->pszName;
  // One buffer per thread: the next unknown code on the same thread overwrites the result. The
  // text takes 10 + 8 characters and the terminator, 19 of the 32 bytes.
  thread_local char buf[32];
  std::snprintf(buf, sizeof buf, "UNKNOWN 0x%08X", static_cast<unsigned>(nCode));
  return buf;
}

void vSetNotifyHook(ctkNotifyHook hook) { g_notifyHook = hook ? hook : &vNotifyStderr; }

void vNotify(const char* pszMessage) { g_notifyHook(pszMessage); }
