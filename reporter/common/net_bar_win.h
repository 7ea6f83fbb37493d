// Internet-cafe detection over the running processes of the machine.
#pragma once

#include <cstdint>
#include <string>

namespace pavoke::reporter {

// The tag of the running processes (see NetBarTagOf); empty when the process list cannot be
// read or nothing matched.
std::u16string GetNetBarTag();

// Whether the CompanyName of the process's executable contains the text.
bool CheckProcessCompany(uint32_t process_id, const std::u16string& company);

}  // namespace pavoke::reporter
