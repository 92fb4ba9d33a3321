/*
 * Reads the relationships of an Office Open XML package part and turns their targets into archive
 * member paths. relationships_member maps a part to its ".rels" member, read_relationships parses
 * that member with RelationshipsHandler, and the handler resolves each internal target against the
 * part's folder with resolve_target. type_is matches a relationship type by its last path segment.
 * An external target keeps an empty part.
 */
#include "engine/xlsx/relationships.h"

#include "engine/limits.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::xlsx {
namespace {

// The folder keeps its trailing slash, so a name can be appended to it directly: "xl/workbook.xml"
// gives "xl/". A part with no slash, such as the package root "", gives an empty folder.
std::string_view folder_of(std::string_view part) {
  const size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

class RelationshipsHandler : public xml::Handler {
 public:
  // A Relationship without Id, Type or Target is dropped. part must be set before parsing, because
  // internal targets are resolved against it.
  void start_element(const xml::Name& name, const xml::Attributes& a) override {
    if (name.local != "Relationship") return;
    const char* id = a.find("", "Id");
    const char* type = a.find("", "Type");
    const char* target = a.find("", "Target");
    const char* mode = a.find("", "TargetMode");
    if (!id || !type || !target) return;
    Relationship r{id, type, ""};
    if (!mode || std::string_view(mode) != "External") r.part = resolve_target(part, target);
    found.push_back(std::move(r));
  }
  void end_element(const xml::Name&) override {}
  void text(std::string_view) override {}

  std::string part;
  std::vector<Relationship> found;
};

}  // namespace

// Matches only a whole last segment. "…/relationships/worksheet" with kind "worksheet" is true,
// while "…/chartsheet" with kind "sheet" is false because the character before is not '/'. A type
// equal to kind alone is also false.
bool type_is(const Relationship& relationship, std::string_view kind) {
  const std::string_view type(relationship.type);
  return type.size() > kind.size() && type.substr(type.size() - kind.size()) == kind &&
         type[type.size() - kind.size() - 1] == '/';
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package root "" gives
// "_rels/.rels".
std::string relationships_member(std::string_view part) {
  const std::string_view folder = folder_of(part);
  return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

// A target starting with '/' counts from the archive root; any other is relative to the part's
// folder. For example, part "xl/workbook.xml" with target "../docProps/a.xml" gives segments "xl",
// then ".." drops it, leaving "docProps/a.xml". A ".." at the root is ignored, and empty segments
// from doubled slashes are dropped.
std::string resolve_target(std::string_view part, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(folder_of(part)) + std::string(target);
  // Normalise "." and ".." segments.
  std::vector<std::string> segments;
  size_t start = 0;
  // The test uses <= so the segment after the last slash is still read. start then steps one past
  // the end and the loop stops.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

std::vector<Relationship> read_relationships(const zip::Archive& archive, std::string_view part) {
  const std::string member = relationships_member(part);
  // A part with no relationships member has no relationships; this is not an error.
  if (!archive.contains(member)) return {};
  RelationshipsHandler handler;
  handler.part = std::string(part);
  xml::parse(archive.read_small(member, limits::kMaxSmallMemberBytes),
             "«" + archive.display_name() + "» (часть «" + member + "»)", handler);
  return std::move(handler.found);
}

}  // namespace vers::engine::xlsx
