#pragma once
// Language server messages as the tests write and read them: a JSON body
// behind its Content-Length header.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

inline std::string strFramed(const nlohmann::json& message) {
  const std::string strBody = message.dump();
  return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

// The whole messages at the start of the bytes, in order; a message cut
// short at the end is left out.
inline std::vector<nlohmann::json> vecMessages(const std::string& strBytes) {
  std::vector<nlohmann::json> messages;
  std::size_t nPos = 0;
  for (;;) {
    const std::size_t nEnd = strBytes.find("\r\n\r\n", nPos);
    if (nEnd == std::string::npos || strBytes.compare(nPos, 16, "Content-Length: ") != 0) break;
    const std::size_t nLength = std::stoul(strBytes.substr(nPos + 16, nEnd - nPos - 16));
    if (strBytes.size() < nEnd + 4 + nLength) break;
    messages.push_back(nlohmann::json::parse(strBytes.substr(nEnd + 4, nLength)));
    nPos = nEnd + 4 + nLength;
  }
  return messages;
}

inline nlohmann::json request(int nId, const std::string& strMethod, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"id", nId}, {"method", strMethod}, {"params", params}};
}

inline nlohmann::json notification(const std::string& strMethod, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", params}};
}
