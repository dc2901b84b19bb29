#define G_SETTINGS_ENABLE_BACKEND
#include "Platform/Linux/Desktop/GnomeShortcutSource.h"

#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <string>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/Desktop/GnomeAccelerator.h"

namespace morvelt::linux_desktop {
namespace {

using SchemaSource = UniqueCPtr<GSettingsSchemaSource, g_settings_schema_source_unref>;
using Schema = UniqueCPtr<GSettingsSchema, g_settings_schema_unref>;
using SchemaKey = UniqueCPtr<GSettingsSchemaKey, g_settings_schema_key_unref>;
using Variant = UniqueCPtr<GVariant, g_variant_unref>;
using Strings = UniqueCPtr<gchar*, g_strfreev>;

using Settings = UniqueCPtr<GSettings, g_object_unref>;
using Backend = UniqueCPtr<GSettingsBackend, g_object_unref>;

// The strings of a setting's value, whether it holds one ("s") or a list ("as").
std::vector<std::string> stringsOf(GVariant* value) {
  std::vector<std::string> out;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
    out.emplace_back(g_variant_get_string(value, nullptr));
  } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize n = 0;
    const UniqueCPtr<const gchar*, g_free> items(g_variant_get_strv(value, &n));
    for (gsize i = 0; i < n; ++i) out.emplace_back(items.get()[i]);
  }
  return out;
}

void add(std::vector<SystemShortcut>& into, const std::vector<std::string>& accelerators, const std::string& name) {
  for (const std::string& text : accelerators) {
    if (auto chord = GnomeAccelerator::parse(text))
      into.push_back({chord->keyCode, chord->carbonModifiers, true, name});
  }
}

class Reader {
 public:
  explicit Reader(const GnomeShortcutSource::Options& options) {
    if (options.schemaDirectory) {
      source_ = SchemaSource(
          g_settings_schema_source_new_from_directory(options.schemaDirectory->c_str(), nullptr, FALSE, nullptr));
    } else if (GSettingsSchemaSource* standard = g_settings_schema_source_get_default()) {
      source_ = SchemaSource(g_settings_schema_source_ref(standard));
    }
    if (options.keyfile) backend_ = Backend(g_keyfile_settings_backend_new(options.keyfile->c_str(), "/", nullptr));
  }

  // Every binding of a schema, by key name.
  void read(std::string_view id, std::vector<SystemShortcut>& into) {
    Schema schema = lookup(id);
    if (!schema) return;
    Settings settings(g_settings_new_full(schema.get(), backend_.get(), nullptr));
    // The schema lists its keys in no fixed order: by name, so that readings compare.
    const Strings listed(g_settings_schema_list_keys(schema.get()));
    std::vector<std::string> keys;
    for (gchar** key = listed.get(); key != nullptr && *key != nullptr; ++key) keys.emplace_back(*key);
    std::sort(keys.begin(), keys.end());
    for (const std::string& name : keys) {
      if (name == "custom-keybindings") continue;
      const SchemaKey schemaKey(g_settings_schema_get_key(schema.get(), name.c_str()));
      const GVariantType* type = g_settings_schema_key_get_value_type(schemaKey.get());
      if (!g_variant_type_equal(type, G_VARIANT_TYPE_STRING) &&
          !g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY)) {
        continue;
      }
      const gchar* summary = g_settings_schema_key_get_summary(schemaKey.get());
      const Variant value(g_settings_get_value(settings.get(), name.c_str()));
      add(into, stringsOf(value.get()), summary != nullptr ? summary : name);
    }
    if (g_settings_schema_has_key(schema.get(), "custom-keybindings")) readCustom(settings.get(), into);
  }

 private:
  Schema lookup(std::string_view id) {
    if (!source_) return Schema();
    return Schema(g_settings_schema_source_lookup(source_.get(), std::string(id).c_str(), TRUE));
  }

  // The user's own shortcuts: each at a path the media keys list, named by the user.
  void readCustom(GSettings* mediaKeys, std::vector<SystemShortcut>& into) {
    Schema schema = lookup(GnomeShortcutSource::customSchema);
    if (!schema || !g_settings_schema_has_key(schema.get(), "name") ||
        !g_settings_schema_has_key(schema.get(), "binding")) {
      return;
    }
    const Variant paths(g_settings_get_value(mediaKeys, "custom-keybindings"));
    for (const std::string& path : stringsOf(paths.get())) {
      if (path.empty() || path.front() != '/' || path.back() != '/') continue;
      Settings custom(g_settings_new_full(schema.get(), backend_.get(), path.c_str()));
      const Variant name(g_settings_get_value(custom.get(), "name"));
      const Variant binding(g_settings_get_value(custom.get(), "binding"));
      const auto names = stringsOf(name.get());
      add(into, stringsOf(binding.get()), names.empty() ? std::string() : names.front());
    }
  }

  SchemaSource source_;
  Backend backend_;
};

}  // namespace

std::vector<SystemShortcut> GnomeShortcutSource::shortcuts() {
  Reader reader(options_);
  std::vector<SystemShortcut> out;
  for (std::string_view id : schemas) reader.read(id, out);
  return out;
}

}  // namespace morvelt::linux_desktop
