#pragma once
// Error codes of the engine, the process-wide code-to-name registry, and the
// exceptions that carry a code. Every engine failure is one of these exceptions.

#include <cstdint>
#include <map>

// Keep in step with the registration table in ctkErrors.cpp.
enum : std::int32_t {
  ERR_COMPILER_UNSPECIFIED = static_cast<std::int32_t>(0x812DFFFFu),
  ERR_UNSUPPORTED = static_cast<std::int32_t>(0x812D0000u),
  ERR_INVALID_RULE = static_cast<std::int32_t>(0x812D0001u),
  ERR_INVALID_TOKEN = static_cast<std::int32_t>(0x812D0002u),
  ERR_UNEXPECTED_TOKEN = static_cast<std::int32_t>(0x812D0003u),
  ERR_PUTBACK_UNEXPECTED = static_cast<std::int32_t>(0x812D0004u),
  ERR_CONTEXT_DOES_NOT_EXIST = static_cast<std::int32_t>(0x812D0005u),
  ERR_TOKEN_RULE_INIT = static_cast<std::int32_t>(0x812D0006u),
  ERR_UNEXPECTED_NULL_PARAMETER = static_cast<std::int32_t>(0x812D0007u),
  ERR_READ_PAST_EOF = static_cast<std::int32_t>(0x812D0008u),
  ERR_INVALID_RULE_SET = static_cast<std::int32_t>(0x812D0009u),
  // Not one of the original 24: a run stopped from another thread.
  ERR_CANCELLED = static_cast<std::int32_t>(0x812D000Au),
  LEXERR_BRACE_LEVEL_PAST_LAST = static_cast<std::int32_t>(0x812E0003u),
  LEXERR_INVALID_ESCAPE_SEQUENCE = static_cast<std::int32_t>(0x812E0004u),
  PPERR_INVALID_COMMAND = static_cast<std::int32_t>(0x812E0080u),
  PPERR_INVALID_ARGS = static_cast<std::int32_t>(0x812E0080u),
  PPERR_NO_MATCHING_BRACE = static_cast<std::int32_t>(0x812E0080u),
  ANERR_RULEDEF_WRONG = static_cast<std::int32_t>(0x812F0001u),
  ANERR_RULEDEF_EXPR_WRONG = static_cast<std::int32_t>(0x812F0002u),
  ANERR_RULEDEF_EXPR_EMPTY = static_cast<std::int32_t>(0x812F0003u),
  ANERR_RULEDEF_PART_UNDEFINED = static_cast<std::int32_t>(0x812F0004u),
  ANERR_UNKNOWN_RULE = static_cast<std::int32_t>(0x812F0005u),
  ANERR_RULEDEF_INVALID = static_cast<std::int32_t>(0x812F0006u),
  ANERR_WRONG_CUSTID = static_cast<std::int32_t>(0x812F0007u),
  ANERR_DUPLICATE_CUSTID = static_cast<std::int32_t>(0x812F0008u),
  // Not one of the original 24: raised when a parse nests deeper than its limit.
  ANERR_NESTING_TOO_DEEP = static_cast<std::int32_t>(0x812F0009u),
  // Nor these: a parse that took more steps than its budget, and a grammar
  // whose rules call each other without reading a token.
  ANERR_BUDGET_EXCEEDED = static_cast<std::int32_t>(0x812F000Au),
  ANERR_RULE_CYCLE = static_cast<std::int32_t>(0x812F000Bu),
};
// Keep in step with the registration table in ctkErrors.cpp.

struct ctkErrorInfo {
  std::int32_t nCode;
  const char* pszName;
};

// Maps a code to the name it was first registered under. Filled on first use,
// so static initialisers of other translation units may use it safely.
class ctkErrorRegistry {
 public:
  static ctkErrorRegistry& Instance();

  // The entry of a code, or nullptr when the code was never registered.
  static const ctkErrorInfo* Lookup(std::int32_t nCode);

  // First registration wins: a code already present is left as it was.
  void vRegister(const ctkErrorInfo& info);

  std::size_t nSize() const { return m_map.size(); }

 private:
  ctkErrorRegistry();
  std::map<std::int32_t, const ctkErrorInfo*> m_map;
};

// Base of every engine exception; owns a deep copy of its text.
class ctkExceptionBase {
 public:
  ctkExceptionBase(std::int32_t nCode, const char* pszText = nullptr, std::int32_t nValue = 0);
  ctkExceptionBase(const ctkExceptionBase& other);
  ctkExceptionBase& operator=(const ctkExceptionBase& other);
  virtual ~ctkExceptionBase();

  // Replaces the text by a copy of the given one; nullptr clears it.
  void SetText(const char* pszText);

  std::int32_t nCode() const { return m_nCode; }
  const char* pszText() const { return m_pszText; }
  std::int32_t nValue() const { return m_nValue; }

  // 0-based index of the line of the compiled text the loaders were reading
  // when the error arose; -1 when unknown. Lets the document blame the right
  // line even when the text is empty or appears on several lines.
  std::int32_t nLine() const { return m_nLine; }
  void vSetLine(std::int32_t nLine) { m_nLine = nLine; }

 private:
  std::int32_t m_nCode;
  char* m_pszText = nullptr;
  std::int32_t m_nValue;
  std::int32_t m_nLine = -1;
};

class cxTokenizerException : public ctkExceptionBase {
 public:
  using ctkExceptionBase::ctkExceptionBase;
};

class cxAnalyzerException : public ctkExceptionBase {
 public:
  using ctkExceptionBase::ctkExceptionBase;
};

// The name of a code for reports: the registered name, or "UNKNOWN 0x........".
const char* pszErrorName(std::int32_t nCode);

// How the engine tells a person about something it cannot report through an
// exception (an unexpected failure inside a loader). The default writes the
// text to standard error; a user interface installs its own hook.
using ctkNotifyHook = void (*)(const char* pszMessage);
void vSetNotifyHook(ctkNotifyHook hook);
void vNotify(const char* pszMessage);
