// ExcelManager: loads a data table (binary, comma-separated or JSON form) from
// the content package through the game's resources, with TableReader's readers,
// whose static members it also offers. Holds no state between calls.
// Not for tables already in memory (TableReader alone) or the saved record (UserData).
#pragma once

#include <memory>
#include <string>

#include "game/data/TableReader.h"
#include "game/framework/ResourcesManager.h"

class ExcelManager : public TableReader {
  public:
    static ExcelManager& GetInstance();

    // Each replaces the contents of `container`. Errors (missing resource,
    // truncated file, bad cell, duplicate key...) are logged and thrown as
    // TableLoadError; the map then holds the rows read before the failure (a
    // missing resource, or JSON that does not read as rows, leaves it as it was).
    template <TableRow T>
    void LoadDataBin(const std::string& dataPath, TableMap<T>& container);
    template <TableRow T>
    void LoadDataCsv(const std::string& dataPath, TableMap<T>& container);
    template <TableRow T>
    void LoadDataJson(const std::string& dataPath, TableMap<T>& container);

  private:
    ExcelManager() = default;

    template <class Asset>
    static std::shared_ptr<Asset> FetchTable(const std::string& dataPath);
};

template <class Asset>
std::shared_ptr<Asset> ExcelManager::FetchTable(const std::string& dataPath) {
    std::shared_ptr<Asset> asset = ResourcesManager::GetInstance().template GetResources<Asset>(dataPath);
    if (!asset) Raise(TableLoadError(dataPath, 0, 0, 0, "missing resource"));
    return asset;
}

template <TableRow T>
void ExcelManager::LoadDataBin(const std::string& dataPath, TableMap<T>& container) {
    auto asset = FetchTable<engine::TextAsset>(dataPath);
    ReadDataBin<T>(asset->bytes, container, dataPath);
}

template <TableRow T>
void ExcelManager::LoadDataCsv(const std::string& dataPath, TableMap<T>& container) {
    auto asset = FetchTable<engine::TextAsset>(dataPath);
    ReadDataCsv<T>(asset->Text(), container, dataPath);
}

template <TableRow T>
void ExcelManager::LoadDataJson(const std::string& dataPath, TableMap<T>& container) {
    auto asset = FetchTable<engine::TextAsset>(dataPath);
    ReadDataJson<T>(asset->Text(), container, dataPath);
}
