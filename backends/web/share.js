// The page side of the browser's share sheet (an emscripten JS library, see WebShare.h):
// the picture's PNG made by a canvas from the game's pixels, then the Web Share API with it
// where the browser can share files (with the round's replay link as its url where the
// browser takes one beside them), else the picture as a download and the text on the
// clipboard (clipboard.js) where the page may write it. The answer reaches the game through
// _tp_web_share_done, always after the call has returned.
mergeInto(LibraryManager.library, {
  tp_web_share__deps: ['$tpClipboardWrite', '$tpCall'],
  tp_web_share: function(id, pixels, width, height, name, subject, text, link) {
    var SHARED = 1, NOT_SHARED = 2;
    var done = function(result, target) {
      tpCall(_tp_web_share_done, [id, result, target]);
    };
    var later = function(result, target) {
      Promise.resolve().then(function() { done(result, target); });
    };
    var fileName = UTF8ToString(name), title = UTF8ToString(subject), body = UTF8ToString(text);
    var shareUrl = UTF8ToString(link);
    // The canvas' encoder, synchronous: the Web Share must come within the press's
    // activation, which an encoder that answers later (toBlob) could outlast.
    var png = null;
    if (width > 0) {
      try {
        var canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        var rgba = new Uint8ClampedArray(HEAPU8.subarray(pixels, pixels + width * height * 4));
        canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
        var url = canvas.toDataURL('image/png');
        if (url.lastIndexOf('data:image/png;base64,', 0) === 0) {
          var bin = atob(url.slice(22));
          png = new Uint8Array(bin.length);
          for (var i = 0; i < bin.length; ++i) png[i] = bin.charCodeAt(i);
        }
      } catch (e) {}
      if (!png) console.log('share: the browser could not make the picture; the text goes alone');
    }
    var file = null;
    try {
      if (png) file = new File([png], fileName, {type: 'image/png'});
    } catch (e) {}
    var copy = function() { return tpClipboardWrite(body); };
    // What the fallback left with the player, for the game to say on screen.
    var kept = function(picture, text) {
      tpCall(_tp_web_share_kept, [picture ? 1 : 0, text ? 1 : 0]);
    };
    // No Web Share of files: the picture as a download, the text to the clipboard.
    var fallback = function() {
      if (!png) {
        copy().then(function(ok) {
          done(ok ? SHARED : NOT_SHARED, 'clipboard');
          kept(false, ok);
        });
        return;
      }
      try {
        var url = URL.createObjectURL(new Blob([png], {type: 'image/png'}));
        var a = document.createElement('a');
        a.href = url;
        a.download = fileName;
        a.style.display = 'none';
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
      } catch (e) {
        copy().then(function(ok) { kept(false, ok); });
        later(NOT_SHARED, 'download');
        return;
      }
      copy().then(function(ok) { kept(true, ok); });
      later(SHARED, 'download');
    };
    var data = {title: title, text: body};
    var canShare = false;
    try {
      canShare = !!(file && navigator.share && navigator.canShare &&
                    navigator.canShare({files: [file]}));
    } catch (e) {}
    if (!canShare) return fallback();
    data.files = [file];
    // The link goes as the share's url where the browser takes one with the picture; the
    // text stays as it is.
    if (shareUrl) {
      try {
        if (navigator.canShare({files: [file], url: shareUrl})) data.url = shareUrl;
      } catch (e) {}
    }
    var sharing;
    try {
      sharing = navigator.share(data);
    } catch (e) {
      return fallback();
    }
    Promise.resolve(sharing).then(function() { done(SHARED, 'webshare'); }, function(e) {
      // The player's cancel; any other refusal (no touch left to allow it, a policy, a
      // share still open) falls back to the download.
      if (e && e.name === 'AbortError') done(NOT_SHARED, 'webshare');
      else fallback();
    });
  },
});
