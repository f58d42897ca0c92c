#pragma once

#include <string>
#include <vector>

// The maker's model names and their families, as the shared model list file holds
// them. The simulator reads it at run time so its devices report models that Orvane's
// catalog knows; without the file it falls back to a few names of its own.
namespace orvane::devsim {

struct ModelEntry {
    std::string model;       // the name a device reports
    std::string family;      // family tag (TorModel, VekModel, ...); empty when unknown
    std::string cameraType;  // Box, Dome, AIO, Server, NVR
};

// Reads the model list file; an empty list and `error` when it cannot be read.
std::vector<ModelEntry> LoadModelList(const std::string& path, std::string& error);

// Names of our own, one or two per family, for runs without a model list.
std::vector<ModelEntry> BuiltInModels();

}  // namespace orvane::devsim
