"""What the bundled picture plugins share: the wildcards of their dialogs,
paths with the right extension, the last answers for "Repeat last command",
and one way to tell the user what went wrong."""
import os

import qorl

READABLE = ("Pictures (*.png;*.bmp;*.gif;*.webp;*.jpg;*.jpeg;*.tga;*.tif;*.tiff;*.pcx;*.pnm;*.ico)|"
            "*.png;*.bmp;*.gif;*.webp;*.jpg;*.jpeg;*.tga;*.tif;*.tiff;*.pcx;*.pnm;*.ico|All files (*)|*")
PNG = "PNG pictures (*.png)|*.png"
GIF = "GIF animations (*.gif)|*.gif"
WEBP = "Animated WebP pictures (*.webp)|*.webp"
APNG = "Animated PNG pictures (*.png)|*.png"

# The answers of each plugin's last run, by plugin name: a repeated run
# (the trailing 1 of "Repeat last command") uses them without asking again.
_last: dict[str, object] = {}


def remembered(plugin, repeated):
    return _last.get(plugin) if repeated else None


def remember(plugin, answers):
    _last[plugin] = answers


def with_extension(path, extension):
    """The path, with `extension` added when it has another one or none."""
    return path if path.lower().endswith(extension) else path + extension


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def export_path(plugin, document, repeated, message, wildcard, default):
    """Where an exporter writes: asked for (the last answer again on a
    repeated run), or None when there is nothing to do."""
    if document is None:
        qorl.message("There is no document to export: open or import one first.", plugin)
        return None
    return remembered(plugin, repeated) or qorl.askSavePath(message, wildcard, default)


def failed(caption, what, error):
    """Tells the user that `what` failed and why; the plugin then returns."""
    # An OSError's own text, without its "[Errno N]" prefix.
    reason = error.args[1] if isinstance(error, OSError) and len(error.args) > 1 else error
    qorl.message("%s failed:\n%s" % (what, reason), caption)


def view_filter(window):
    """How the exporters filter scaled images: as the view does ("nearest"
    while View > Smooth scaling is off)."""
    return "linear" if window.smoothScaling else "nearest"


def done(window, text):
    window.SetStatusText(text)


def export_animation(window, document, repeated, plugin, kind, wildcard, extension, write):
    """An exporter of the current animation: asks for the file (the same one
    again when repeated), runs write(document, animation, path, filter=...)
    with the view's filtering, and says in the status bar what was written."""
    path = export_path(plugin, document, repeated, "Export animation as " + kind, wildcard,
                       "animation" + extension)
    if not path:
        return
    path = with_extension(path, extension)
    animation = window.animspin.GetValue() - 1
    try:
        write(document, animation, path, filter=view_filter(window))
    except (OSError, ValueError, RuntimeError) as error:
        failed(plugin, "Exporting the animation", error)
        return
    remember(plugin, path)
    done(window, "Animation %d written to %s" % (animation + 1, path))
