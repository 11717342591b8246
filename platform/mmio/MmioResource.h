#pragma once
// Named byte blobs built into the program, found by name and type the way resources are.
#include <cstdint>
#include <string>

// Makes Data (which must outlive every use) findable under Name and Type ("WAVE" for waves).
// Registering a name again replaces the blob. Names compare without regard to case.
void mmioRegisterResource(const std::string& Name, const std::string& Type, const void* Data, int32_t Size);
void mmioUnregisterResource(const std::string& Name, const std::string& Type);
// False when there is no such blob.
bool mmioFindResource(const std::string& Name, const std::string& Type, const void*& Data, int32_t& Size);
