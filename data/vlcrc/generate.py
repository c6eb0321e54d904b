#!/usr/bin/env python3
"""Lays out the two player profiles that the program writes at start-up.

normal.vlcrc leaves the player's video output at its default; desktop.vlcrc
draws the picture on the desktop background. Both are in the configuration
file format of the old player series the profile was made for: an 8-line
header, then one section per module, each setting as a comment line and a
setting line, inactive settings (those that show the default) commented out.
The desktop profile carries, after the old sections, 45 sections in the later
layout of the same format.

The option names, types, defaults and French texts come from options.tsv
(written by harvest.py from the installed player and its French catalogue);
options of modules that the installed player no longer has are listed below
with our own French texts. What the player acts on are the active lines,
which sit at fixed lines of each file; this script places them there, trims
the longer modules to fit, and checks the result.

Usage: data/vlcrc/generate.py   (writes normal.vlcrc and desktop.vlcrc beside it, UTF-8, LF)
"""
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = [
    "###",
    "###  vlc 0.8.6b Janus",
    "###",
    "",
    "###",
    "### lines begining with a '#' character are comments",
    "###",
    "",
]

OLD_TYPES = {"boolean": "Booléen", "integer": "Entier", "string": "Chaîne", "float": "Flottant", "key": "Touche"}

# Module sections of the old layout, in file order: (section, description,
# source). A source names a section of options.tsv (with its English text
# when the name is not unique), or None when only our own entries below apply.
OLD_SECTIONS = [
    ("main", "main program", ("core", None)),
    ("live555", "Démultiplexeur RTP/RTSP (utilise Live555)", None),
    ("mux_ts", None, ("mux_ts", None)),
    ("a52tofloat32", "Convertisseur audio ATSC A/52 (AC-3)", None),
    ("access_directory", "Accès aux répertoires", None),
    ("access_fake", "Accès factice", None),
    ("access_file", "Accès aux fichiers", None),
    ("access_filter_dump", "Filtre d’accès pour vidage de flux", None),
    ("access_filter_record", "Filtre d’accès pour l’enregistrement", None),
    ("access_filter_timeshift", "Filtre d’accès pour le décalage temporel", None),
    ("access_ftp", None, ("ftp", None)),
    ("access_http", None, ("http", "HTTP input")),
    ("access_mms", None, ("access_mms", None)),
    ("access_output_file", None, ("file", "File stream output")),
    ("access_output_http", None, ("http", "HTTP stream output")),
    ("access_output_shout", None, ("access_output_shout", None)),
    ("access_output_udp", None, ("udp", "UDP stream output")),
    ("access_realrtsp", "Accès RTSP Real", None),
    ("access_smb", None, ("smb", None)),
    ("access_tcp", "Accès TCP", None),
    ("access_udp", None, ("udp", "UDP input")),
    ("adjust", None, ("adjust", None)),
    ("aout_directx", "Sortie audio DirectX", None),
    ("aout_file", None, ("afile", None)),
    ("avi", None, ("avi", "AVI demuxer")),
    ("cdda", None, ("cdda", None)),
    ("clone", None, ("clone", None)),
    ("crop", "Filtre vidéo de découpe", None),
    ("deinterlace", None, ("deinterlace", None)),
    ("demuxdump", None, ("demuxdump", None)),
    ("distort", "Filtre vidéo de distorsion", None),
    ("dtstofloat32", "Convertisseur audio DTS Coherent Acoustics", None),
    ("dummy", "Interface factice", None),
    ("dvbsub", None, ("dvbsub", None)),
    ("dvdnav", None, ("dvdnav", None)),
    ("dvdread", None, ("dvdread", None)),
    ("equalizer", None, ("equalizer", None)),
    ("fake", "Décodeur vidéo factice", None),
    ("ffmpeg", "Décodeurs et encodeurs audio et vidéo ffmpeg", ("avcodec", "FFmpeg audio/video decoder")),
    ("freetype", None, ("freetype", None)),
    ("gestures", None, ("gestures", None)),
    ("gnutls", None, ("gnutls", None)),
    ("goom", "Effet visuel Goom", None),
    ("growl", "Notification Growl", None),
    ("h264", None, ("h26x", None)),
    ("headphone_channel_mixer", None, ("headphone", None)),
    ("http", "Interface de commande à distance HTTP", None),
    ("image", None, ("image", None)),
    ("logger", "Journalisation dans un fichier", None),
    ("logo", None, ("logo", None)),
    ("marq", None, ("marq", None)),
    ("mjpeg", None, ("mjpeg", None)),
    ("mkv", None, ("mkv", None)),
    ("mod", None, ("mod", None)),
    ("mosaic", None, ("mosaic", None)),
    ("motionblur", None, ("motionblur", None)),
    ("motiondetect", "Filtre vidéo de détection de mouvement", None),
    ("mpc", "Démultiplexeur MusePack", None),
    ("msn", "Titre dans MSN Messenger", None),
    ("mux_asf", None, ("asf", None)),
    ("mux_mp4", None, ("mp4", "MP4/MOV muxer")),
    ("mux_mpjpeg", "Multiplexeur JPEG multipart", None),
    ("mux_ps", None, ("ps", "PS muxer")),
    ("netsync", None, ("netsync", None)),
    ("normvol", None, ("normvol", None)),
    ("ntservice", "Service Windows", None),
    ("opengl", None, ("gl", None)),
    ("osdmenu", "Menu à l’écran", None),
    ("packetizer_mpegvideo", None, ("mpegvideo", None)),
    ("param_eq", None, ("param_eq", None)),
    ("playlist", None, ("playlist", "Playlist")),
    ("podcast", None, ("podcast", None)),
    ("portaudio", "Sortie audio PortAudio", None),
    ("ps", None, ("ps", "MPEG-PS demuxer")),
    ("rc", None, ("oldrc", None)),
    ("rss", None, ("rss", None)),
    ("sap", None, ("sap", None)),
    ("screen", None, ("xcb_screen", None)),
    ("shout", "Annuaire de radios Shoutcast", None),
    ("showintf", "Affichage de l’interface au passage de la souris", None),
    ("stream_out_bridge", None, ("bridge", None)),
    ("stream_out_display", None, ("display", None)),
    ("stream_out_es", None, ("es", "Elementary stream output")),
    ("stream_out_mosaic_bridge", None, ("mosaic_bridge", None)),
    ("stream_out_rtp", None, ("stream_out_rtp", None)),
    ("stream_out_standard", None, ("stream_out_standard", None)),
    ("stream_out_transcode", None, ("stream_out_transcode", None)),
    ("subsdec", None, ("subsdec", None)),
    ("subtitle", None, ("subtitle", None)),
    ("svcdsub", "Décodeur de sous-titres SVCD (Philips OGT)", None),
    ("telnet", "Interface de commande à distance Telnet", None),
    ("telx", "Décodeur de sous-titres télétexte", None),
    ("theora", None, ("theora", None)),
    ("time", "Affichage de l’heure", None),
    ("transform", None, ("transform", None)),
    ("ts", None, ("ts", "MPEG Transport Stream demuxer")),
    ("twolame", None, ("twolame", None)),
    ("vcd", "Accès aux VCD", None),
    ("visual", None, ("visual", None)),
    ("vod_rtsp", None, ("rtsp", None)),
    ("vorbis", None, ("vorbis", None)),
    ("wall", None, ("wall", None)),
    ("waveout", "Sortie audio WaveOut", None),
    ("wxwidgets", "Interface wxWidgets", None),
    ("x264", None, ("x264", None)),
    ("dshow", "Entrée DirectShow", None),
    ("skins2", None, ("skins2", None)),
    ("vout_directx", "Sortie vidéo DirectX", None),
]

# The 45 sections of the later layout, in file order.
NEW_SECTIONS = [
    ("zvbi", None, ("zvbi", None)),
    ("yuv", None, ("yuv", None)),
    ("vmem", None, ("vmem", None)),
    ("vc1", None, ("vc1", None)),
    ("swscale", None, ("swscale", None)),
    ("stream_out_transrate", "Sortie de flux avec réduction du débit", None),
    ("stream_out_record", None, ("record", None)),
    ("stream_out_raop", "Sortie de flux vers AirPort Express (RAOP)", None),
    ("spatializer", None, ("spatializer", None)),
    ("sharpen", None, ("sharpen", None)),
    ("scene", None, ("scene", None)),
    ("scaletempo", None, ("scaletempo", None)),
    ("rtp", None, ("rtp", None)),
    ("rotate", None, ("rotate", None)),
    ("remoteosd", None, ("remoteosd", None)),
    ("rawvid", None, ("rawvid", None)),
    ("rawaud", None, ("rawaud", None)),
    ("qt4", "Interface Qt4", ("qt", None)),
    ("puzzle", None, ("puzzle", None)),
    ("postproc", None, ("postproc", None)),
    ("panoramix", None, ("panoramix", None)),
    ("mono", None, ("mono", None)),
    ("lua", None, ("lua", None)),
    ("kate", None, ("kate", None)),
    ("invmem", "Décodeur vidéo depuis la mémoire", None),
    ("gradient", None, ("gradient", None)),
    ("gaussianblur", None, ("gaussianblur", None)),
    ("extract", None, ("extract", None)),
    ("erase", None, ("erase", None)),
    ("drawable", "Fenêtre vidéo fournie par l’application", None),
    ("dirac", "Codec vidéo Dirac", None),
    ("croppadd", None, ("croppadd", None)),
    ("colorthres", None, ("colorthres", None)),
    ("canvas", None, ("canvas", None)),
    ("bluescreen", None, ("bluescreen", None)),
    ("blendbench", None, ("blendbench", None)),
    ("bda", "Entrée TNT (BDA)", ("dtv", None)),
    ("avformat", None, ("avformat", None)),
    ("avcodec", None, ("avcodec", "FFmpeg audio/video decoder")),
    ("audioscrobbler", None, ("audioscrobbler", None)),
    ("atmo", "Filtre AtmoLight", None),
    ("alphamask", None, ("alphamask", None)),
    ("access_rtmp", "Accès RTMP", None),
    ("access_output_rtmp", "Sortie de flux RTMP", None),
    ("access_bd", "Accès aux disques Blu-ray", None),
]

# Our own entries, for modules of the old series: (key, type, default, text).
OWN = {
    "main": [("volume", "integer", "256", "Volume audio par défaut")],
    "live555": [
        ("rtsp-tcp", "boolean", "0", "Utiliser RTP sur RTSP (TCP)"),
        ("rtp-client-port", "integer", "-1", "Port client pour RTP"),
        ("rtsp-http", "boolean", "0", "Faire passer RTSP et RTP dans un tunnel HTTP"),
        ("rtsp-http-port", "integer", "80", "Port HTTP du tunnel"),
        ("rtsp-caching", "integer", "1200", "Valeur de cache RTSP (ms)"),
        ("rtsp-kasenna", "boolean", "0", "Compatibilité avec les serveurs Kasenna"),
    ],
    "a52tofloat32": [
        ("a52-dynrng", "boolean", "1", "Compression de la dynamique audio"),
        ("a52-upmix", "boolean", "0", "Activer le mixage vers un nombre supérieur de canaux"),
    ],
    "access_directory": [
        ("recursive", "string", "expand", "Comportement des sous-répertoires"),
        ("ignore-filetypes", "string", "m3u,db,nfo,jpg,gif,sfv,txt,sub,idx,srt,cue", "Extensions ignorées"),
    ],
    "access_fake": [("fake-caching", "integer", "300", "Valeur de cache de l’accès factice (ms)")],
    "access_file": [
        ("file-caching", "integer", "300", "Valeur de cache des fichiers (ms)"),
        ("file-cat", "string", "", "Concaténer avec d’autres fichiers"),
    ],
    "access_filter_dump": [
        ("dump-force", "boolean", "0", "Toujours écrire le flux dans le fichier"),
        ("dump-margin", "integer", "1024", "Marge de la mémoire tampon (Kio)"),
    ],
    "access_filter_record": [("record-path", "string", "", "Dossier des enregistrements")],
    "access_filter_timeshift": [
        ("timeshift-granularity", "integer", "50", "Taille des fichiers de décalage temporel (Mo)"),
        ("timeshift-dir", "string", "", "Dossier des fichiers de décalage temporel"),
        ("timeshift-force", "boolean", "0", "Forcer le décalage temporel même quand la source permet la pause"),
    ],
    "access_http": [
        ("http-proxy", "string", "", "Proxy HTTP"),
        ("http-caching", "integer", "1200", "Valeur de cache HTTP (ms)"),
    ],
    "access_realrtsp": [("realrtsp-caching", "integer", "3000", "Valeur de cache RTSP Real (ms)")],
    "access_tcp": [("tcp-caching", "integer", "300", "Valeur de cache TCP (ms)")],
    "access_udp": [("udp-caching", "integer", "300", "Valeur de cache UDP (ms)")],
    "aout_directx": [
        ("directx-audio-device", "integer", "0", "Numéro du périphérique de sortie"),
        ("directx-audio-float32", "boolean", "0", "Utiliser la sortie audio en virgule flottante 32 bits"),
    ],
    "crop": [
        ("crop-geometry", "string", "", "Géométrie de la découpe en pixels"),
        ("autocrop", "boolean", "0", "Découpe automatique des bandes noires"),
    ],
    "distort": [("distort-mode", "string", "wave", "Mode de distorsion")],
    "dtstofloat32": [("dts-dynrng", "boolean", "1", "Compression de la dynamique audio")],
    "dummy": [
        ("dummy-quiet", "boolean", "0", "Ne pas ouvrir de fenêtre de console"),
        ("dummy-save-es", "boolean", "0", "Enregistrer le flux brut"),
        ("dummy-chroma", "string", "", "Chroma de la sortie vidéo factice"),
    ],
    "fake": [
        ("fake-file", "string", "", "Fichier image"),
        ("fake-file-reload", "integer", "0", "Intervalle de rechargement de l’image (s)"),
        ("fake-width", "integer", "0", "Largeur de la vidéo"),
        ("fake-height", "integer", "0", "Hauteur de la vidéo"),
        ("fake-keep-ratio", "boolean", "0", "Conserver les proportions de l’image"),
        ("fake-aspect-ratio", "string", "", "Format d’image de la vidéo"),
        ("fake-deinterlace", "boolean", "0", "Désentrelacer l’image"),
        ("fake-deinterlace-module", "string", "discard", "Module de désentrelacement"),
        ("fake-chroma", "string", "I420", "Chroma de la vidéo"),
    ],
    "goom": [
        ("goom-width", "integer", "320", "Largeur de l’image de l’effet"),
        ("goom-height", "integer", "240", "Hauteur de l’image de l’effet"),
        ("goom-speed", "integer", "6", "Vitesse de l’animation"),
    ],
    "growl": [
        ("growl-server", "string", "127.0.0.1", "Serveur Growl"),
        ("growl-password", "string", "", "Mot de passe du serveur Growl"),
        ("growl-port", "integer", "9887", "Port UDP du serveur Growl"),
    ],
    "http": [
        ("http-host", "string", "", "Adresse et port d’écoute de l’interface HTTP"),
        ("http-src", "string", "", "Dossier des pages de l’interface"),
        ("http-charset", "string", "UTF-8", "Jeu de caractères des pages"),
        ("http-handlers", "string", "", "Programmes associés aux extensions de fichiers"),
    ],
    "logger": [
        ("logfile", "string", "", "Nom du fichier journal"),
        ("logmode", "string", "text", "Format du journal (text ou html)"),
        ("rrd-file", "string", "", "Fichier de sortie RRD"),
    ],
    "mpc": [("mpc-replaygain-mode", "string", "none", "Mode de normalisation du volume (ReplayGain)")],
    "msn": [("msn-format", "string", "{0} - {1}", "Format du titre envoyé à MSN")],
    "ntservice": [
        ("ntservice-install", "boolean", "0", "Installer le service Windows"),
        ("ntservice-uninstall", "boolean", "0", "Désinstaller le service Windows"),
        ("ntservice-name", "string", "VLC media player", "Nom d’affichage du service"),
        ("ntservice-options", "string", "", "Options de configuration du service"),
        ("ntservice-extraintf", "string", "", "Modules d’interface supplémentaires"),
    ],
    "osdmenu": [
        ("osdmenu-x", "integer", "-1", "Position X du menu"),
        ("osdmenu-y", "integer", "-1", "Position Y du menu"),
        ("osdmenu-position", "integer", "8", "Position du menu à l’écran"),
        ("osdmenu-file", "string", "", "Fichier de description du menu"),
        ("osdmenu-file-path", "string", "", "Dossier des images du menu"),
        ("osdmenu-timeout", "integer", "15", "Délai avant de masquer le menu (s)"),
        ("osdmenu-update", "integer", "200", "Intervalle de mise à jour du menu (ms)"),
        ("osdmenu-alpha", "integer", "255", "Opacité du menu"),
    ],
    "portaudio": [("portaudio-device", "integer", "0", "Numéro du périphérique de sortie")],
    "showintf": [("showintf-threshold", "integer", "10", "Distance au bord de l’écran qui montre l’interface (pixels)")],
    "telnet": [
        ("telnet-host", "string", "", "Hôte de l’interface Telnet"),
        ("telnet-port", "integer", "4212", "Port de l’interface Telnet"),
        ("telnet-password", "string", "admin", "Mot de passe de l’interface Telnet"),
    ],
    "telx": [
        ("telx-override-page", "integer", "-1", "Page de télétexte imposée"),
        ("telx-ignore-subtitle-flag", "boolean", "0", "Ignorer l’indicateur de sous-titres"),
        ("telx-french-workaround", "boolean", "0", "Correctif pour certaines chaînes françaises"),
    ],
    "time": [
        ("time-format", "string", "%Y-%m-%d  %H:%M:%S", "Format de la date et de l’heure"),
        ("time-x", "integer", "-1", "Position X de l’affichage"),
        ("time-y", "integer", "0", "Position Y de l’affichage"),
        ("time-position", "integer", "-1", "Position de l’affichage"),
        ("time-opacity", "integer", "255", "Opacité du texte"),
        ("time-color", "integer", "16777215", "Couleur du texte"),
        ("time-size", "integer", "-1", "Taille de la police en pixels"),
    ],
    "vcd": [("vcd-caching", "integer", "300", "Valeur de cache des VCD (ms)")],
    "waveout": [("waveout-float32", "boolean", "1", "Utiliser la sortie audio en virgule flottante 32 bits")],
    "wxwidgets": [
        ("wx-embed", "boolean", "1", "Intégrer la vidéo dans la fenêtre de l’interface"),
        ("wx-bookmarks", "boolean", "0", "Afficher la fenêtre des signets"),
        ("wx-taskbar", "boolean", "1", "Afficher le bouton dans la barre des tâches"),
        ("wx-extended", "boolean", "0", "Afficher l’interface étendue"),
        ("wx-minimal", "boolean", "0", "Utiliser l’interface minimale"),
        ("wx-autosize", "boolean", "1", "Adapter la taille de l’interface à la vidéo"),
        ("wx-playlist-view", "integer", "0", "Vue de la liste de lecture"),
        ("wx-systray", "boolean", "0", "Icône dans la zone de notification"),
        ("wx-labels", "boolean", "0", "Afficher les libellés des boutons"),
        ("wx-config-last", "string", "", "Position et taille des dernières fenêtres"),
    ],
    "dshow": [
        ("dshow-caching", "integer", "200", "Valeur de cache de la capture (ms)"),
        ("dshow-vdev", "string", "", "Nom du périphérique vidéo"),
        ("dshow-adev", "string", "", "Nom du périphérique audio"),
        ("dshow-size", "string", "", "Taille de la vidéo"),
        ("dshow-chroma", "string", "", "Chroma de la vidéo"),
        ("dshow-fps", "float", "0.000000", "Images par seconde"),
        ("dshow-config", "boolean", "0", "Ouvrir la configuration du périphérique"),
        ("dshow-tuner", "boolean", "0", "Ouvrir la configuration du tuner"),
        ("dshow-tuner-channel", "integer", "0", "Canal du tuner"),
        ("dshow-tuner-country", "integer", "0", "Code pays du tuner"),
        ("dshow-tuner-input", "integer", "0", "Type d’entrée du tuner"),
        ("dshow-video-input", "integer", "-1", "Entrée vidéo de la carte"),
        ("dshow-audio-input", "integer", "-1", "Entrée audio de la carte"),
        ("dshow-video-output", "integer", "-1", "Sortie vidéo de la carte"),
        ("dshow-audio-output", "integer", "-1", "Sortie audio de la carte"),
        ("dshow-amtuner-mode", "integer", "1", "Mode du tuner (télévision ou radio)"),
    ],
    "skins2": [
        ("skins2-systray", "boolean", "0", "Icône dans la zone de notification"),
        ("skins2-taskbar", "boolean", "1", "Afficher VLC dans la barre des tâches"),
    ],
    "vout_directx": [
        ("directx-hw-yuv", "boolean", "1", "Utiliser la conversion YUV matérielle"),
        ("directx-use-sysmem", "boolean", "0", "Utiliser la mémoire vidéo système"),
        ("directx-3buffering", "boolean", "1", "Utiliser la triple mémoire tampon"),
        ("directx-device", "string", "", "Nom de l’écran de sortie"),
        ("directx-wallpaper", "boolean", "0", "Afficher la vidéo en fond d’écran"),
    ],
    "stream_out_transrate": [
        ("sout-transrate-vb", "integer", "0", "Débit vidéo visé (bits/s)"),
        ("sout-transrate-shaping", "integer", "500", "Période de lissage du débit (ms)"),
        ("sout-transrate-mpeg4-matrix", "boolean", "0", "Utiliser la matrice de quantification MPEG4"),
    ],
    "stream_out_raop": [
        ("sout-raop-host", "string", "", "Adresse de l’appareil AirPort Express"),
        ("sout-raop-password", "string", "", "Mot de passe de l’appareil"),
        ("sout-raop-password-file", "string", "", "Fichier du mot de passe"),
        ("sout-raop-volume", "integer", "100", "Volume de sortie"),
    ],
    "invmem": [
        ("invmem-width", "integer", "0", "Largeur de l’image"),
        ("invmem-height", "integer", "0", "Hauteur de l’image"),
        ("invmem-lock", "string", "0", "Adresse de la fonction de verrouillage"),
        ("invmem-unlock", "string", "0", "Adresse de la fonction de déverrouillage"),
        ("invmem-data", "string", "0", "Adresse des données passées aux fonctions"),
    ],
    "atmo": [
        ("atmo-usebuildin", "boolean", "1", "Utiliser le pilote AtmoLight intégré"),
        ("atmo-serialdev", "string", "COM1", "Port série du contrôleur AtmoLight"),
        ("atmo-atmowinexe", "string", "", "Chemin du programme AtmoWinA.exe"),
        ("atmo-edgeweightning", "integer", "8", "Pondération des bords de l’image"),
        ("atmo-brightness", "integer", "100", "Luminosité"),
        ("atmo-darknesslimit", "integer", "5", "Seuil d’obscurité"),
        ("atmo-huewinsize", "integer", "3", "Taille de la fenêtre de teinte"),
        ("atmo-satwinsize", "integer", "3", "Taille de la fenêtre de saturation"),
        ("atmo-filtermode", "integer", "2", "Mode de filtrage des couleurs"),
        ("atmo-meanlength", "integer", "300", "Durée du filtre de moyenne (ms)"),
        ("atmo-meanthreshold", "integer", "40", "Seuil du filtre de moyenne"),
        ("atmo-percentnew", "integer", "50", "Part de la nouvelle couleur (%)"),
        ("atmo-framedelay", "integer", "18", "Retard des couleurs (ms)"),
        ("atmo-width", "integer", "64", "Largeur de l’image analysée"),
        ("atmo-height", "integer", "48", "Hauteur de l’image analysée"),
        ("atmo-white-red", "integer", "255", "Balance des blancs : rouge"),
        ("atmo-white-green", "integer", "255", "Balance des blancs : vert"),
        ("atmo-white-blue", "integer", "255", "Balance des blancs : bleu"),
    ],
    "qt4": [
        ("qt-display-mode", "integer", "0", "Mode d’affichage de l’interface"),
        ("qt-volume-complete", "boolean", "0", "Permettre le volume jusqu’à 400 %"),
        ("qt-autosave-volume", "boolean", "0", "Enregistrer le volume à la fermeture"),
        ("qt-filedialog-path", "string", "", "Dernier dossier ouvert"),
        ("qt-blingbling", "boolean", "1", "Utiliser des contrôles graphiques non classiques"),
        ("qt-updates-notif", "boolean", "1", "Rechercher les mises à jour"),
        ("qt-updates-days", "integer", "7", "Nombre de jours entre deux recherches de mises à jour"),
        ("qt-adv-options", "boolean", "0", "Afficher les options avancées"),
    ],
    "access_bd": [("bd-caching", "integer", "300", "Valeur de cache des disques Blu-ray (ms)")],
}

# The ffmpeg section of the old series holds the options that the player now
# names avcodec-*; only those the old series had are taken, under their old name.
FFMPEG_OLD = {
    "dr", "error-resilience", "workaround-bugs", "hurry-up", "skip-frame", "skip-idct", "skiploopfilter", "debug",
    "keyint", "bframes", "interlace", "vt", "pre-me", "rc-buffer-size", "rc-buffer-aggressivity",
    "i-quant-factor", "noise-reduction", "mpeg4-matrix", "qmin", "qmax", "trellis", "qscale", "strict",
    "lumi-masking", "dark-masking", "p-masking", "border-masking", "luma-elim-threshold",
    "chroma-elim-threshold", "aac-profile", "hq",
}


def old_ffmpeg_name(key):
    for new, old in (("sout-avcodec-", "sout-ffmpeg-"), ("avcodec-", "ffmpeg-")):
        if key.startswith(new) and key[len(new):] in FFMPEG_OLD:
            return old + key[len(new):]
    return None


# The two inactive lines of section cdda that come without a comment.
CDDA_BARE = ["#cdda-separate-tracks=1", "#cdda-track=-1"]

# Active lines and the lines where they must stand. Keys of the old sections
# that the desktop profile changes are listed with their value in the normal one.
NORMAL_LINES = {
    ("main", "volume"): (14, "#volume=256"),
    ("main", "vout"): (90, "#vout="),
    ("main", "clock-synchro"): (180, "#clock-synchro=-1"),
    ("freetype", "freetype-rel-fontsize"): (947, "#freetype-rel-fontsize=16"),
    ("wxwidgets", "wx-config-last"): (1771, "wx-config-last=(-1,0,0,1440,900)(0,184,184,405,107)(6,0,0,-1,150)"),
    ("skins2", "skins2-last"): (1918, "#skins2-last="),
    ("vout_directx", "directx-device"): (1939, "#directx-device="),
    ("vout_directx", "directx-wallpaper"): (1941, "#directx-wallpaper=0"),
}
DESKTOP_CHANGES = {
    14: "volume=468",
    90: "vout=vout_directx",
    180: "clock-synchro=0",
    947: "freetype-rel-fontsize=12",
    1771: "wx-config-last=(-1,0,0,1440,900)(0,312,118,405,107)(6,0,0,-1,150)",
    1918: "skins2-last=",
    1939: "directx-device=display",
}
DESKTOP_NEW_LINES = {
    ("qt4", "qt-privacy-ask"): (2130, "qt-privacy-ask=0"),
    ("access_bd", "bd-caching"): (2569, "#bd-caching=300"),
}
NORMAL_LENGTH = 1941
DESKTOP_LENGTH = 2569


def cp1252_text(text):
    """The text with every character that Windows-1252 cannot hold replaced."""
    out = []
    for ch in text:
        if ch in "\u202f\u2009\u2007":
            ch = "\u00a0"
        try:
            ch.encode("cp1252")
            out.append(ch)
        except UnicodeEncodeError:
            plain = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode()
            out.append(plain or "?")
    return re.sub(r"[ \t\r\n]+", " ", "".join(out)).strip()


def load_options():
    sections = {}
    with open(os.path.join(HERE, "options.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, text_en, text_fr, key, kind, default, desc = line.rstrip("\n").split("\t")
            s = sections.setdefault((name, text_en), {"fr": text_fr, "options": []})
            s["options"].append((key, kind, default, desc))
    return sections


def source_section(options, source):
    name, text_en = source
    found = [v for (n, t), v in options.items() if n == name and (text_en is None or t == text_en)]
    if len(found) != 1:
        sys.exit("section source {0} is {1}".format(source, "ambiguous" if found else "missing"))
    return found[0]


def pools(layout, options, used):
    """Candidate settings of each section, keys unique over the file."""
    result = []
    for name, text, source in layout:
        entries = list(OWN.get(name, []))
        if source:
            src = source_section(options, source)
            text = text or src["fr"]
            have = {e[0] for e in entries}
            source_options = src["options"]
            if name == "ffmpeg":
                source_options = [(old_ffmpeg_name(o[0]),) + o[1:] for o in source_options if old_ffmpeg_name(o[0])]
            entries += [o for o in source_options if o[0] not in have]
        elsewhere = {e[0] for other, own in OWN.items() if other != name for e in own}
        # An option without a text of its own has nothing to tell the reader: left out.
        entries = [e for e in entries if e[0] not in used and e[3].strip() and
                   not (name == "cdda" and e[0].startswith("cdda-"))]
        if name == "main":  # options that the old series kept in their own module stay there
            entries = [e for e in entries if e[0] not in elsewhere]
        for e in entries:
            used.add(e[0])
        result.append({"name": name, "text": cp1252_text(text), "entries": entries})
    return result


def order_main(section):
    """volume second, vout 40th, clock-synchro 85th, as the profile has them."""
    entries = section["entries"]
    fixed = {"volume": 2, "vout": 40, "clock-synchro": 85}
    picked = {k: next(e for e in entries if e[0] == k) for k in fixed}
    rest = [e for e in entries if e[0] not in fixed]
    for key, index in sorted(fixed.items(), key=lambda kv: kv[1]):
        rest.insert(index - 1, picked[key])
    section["entries"] = rest


def move_last(section, key):
    entries = section["entries"]
    entry = next(e for e in entries if e[0] == key)
    entries.remove(entry)
    entries.append(entry)


def move_first(section, key):
    entries = section["entries"]
    entry = next(e for e in entries if e[0] == key)
    entries.remove(entry)
    entries.insert(0, entry)


def place_qt(section):
    """Options of the Qt4 interface that the player has since dropped follow its own."""
    own_keys = {e[0] for e in OWN["qt4"]}
    own = [e for e in section["entries"] if e[0] in own_keys]
    kept = [e for e in section["entries"] if e[0] not in own_keys]
    at = [e[0] for e in kept].index("qt-privacy-ask")
    section["entries"] = kept[:at] + own[:1] + kept[at:] + own[1:]


def old_lines(sections, fixed_values):
    lines = list(HEADER)
    where = {}
    for i, s in enumerate(sections):
        lines.append("[{0}] # {1}".format(s["name"], s["text"]))
        lines.append("")
        for key, kind, default, desc in s["entries"]:
            kind_name = "key" if key.startswith("key-") and s["name"] == "main" else kind
            lines.append("# {0} ({1})".format(cp1252_text(desc), OLD_TYPES[kind_name]))
            lines.append(fixed_values.get((s["name"], key), "#{0}={1}".format(key, default)))
            where[(s["name"], key)] = len(lines)
        if s["name"] == "cdda":
            lines += CDDA_BARE
        if i + 1 < len(sections):
            lines.append("")
    return lines, where


def new_lines(sections, fixed_values, first_line):
    lines = []
    where = {}
    for s in sections:
        lines.append("[{0}] # {1}".format(s["name"], s["text"]))
        for key, kind, default, desc in s["entries"]:
            lines.append("# {0} ({1})".format(kind, cp1252_text(desc)))
            lines.append(fixed_values.get((s["name"], key), "#{0}={1}".format(key, default)))
            where[(s["name"], key)] = first_line + len(lines) - 1
    return lines, where


def fit(sections, anchors, build):
    """Trims the sections before each anchored line until it stands at its line.

    Settings are taken off the end of the fullest section of the stretch
    between the previous anchor and this one; anchored settings stay."""
    anchor_keys = {k for (_, k) in anchors}
    frozen = set()  # settings that no longer move
    for (section, key), (line, _) in sorted(anchors.items(), key=lambda kv: kv[1][0]):
        while True:
            _, where = build(sections)
            at = where[(section, key)]
            if at == line:
                break
            if at < line or (at - line) % 2:
                sys.exit("{0} cannot reach line {1} (at {2})".format(key, line, at))
            candidates = []
            for s in sections:
                keys = [e[0] for e in s["entries"]]
                limit = keys.index(key) if s["name"] == section else len(keys)
                removable = [e for e in s["entries"][:limit] if e[0] not in frozen and e[0] not in anchor_keys]
                if removable:
                    candidates.append((len(keys), s, removable))
                if s["name"] == section:
                    break
            if not candidates:
                sys.exit("nothing left to trim before {0}".format(key))
            _, s, removable = max(candidates, key=lambda c: c[0])
            s["entries"].remove(removable[-1])
        for s in sections:
            keys = [e[0] for e in s["entries"]]
            if s["name"] == section:
                frozen.update(keys[: keys.index(key) + 1])
                break
            frozen.update(keys)


def main():
    options = load_options()
    used = set()
    old = pools(OLD_SECTIONS, options, used)
    by_name = {s["name"]: s for s in old}
    order_main(by_name["main"])
    move_last(by_name["wxwidgets"], "wx-config-last")
    move_first(by_name["skins2"], "skins2-last")
    normal_fixed = {k: v[1] for k, v in NORMAL_LINES.items()}
    fit(old, NORMAL_LINES, lambda s: old_lines(s, normal_fixed))
    normal, _ = old_lines(old, normal_fixed)

    new = pools(NEW_SECTIONS, options, used)
    new_by_name = {s["name"]: s for s in new}
    if not any(e[0] == "qt-privacy-ask" for e in new_by_name["qt4"]["entries"]):
        sys.exit("qt-privacy-ask missing")
    place_qt(new_by_name["qt4"])
    move_last(new_by_name["access_bd"], "bd-caching")
    new_fixed = {k: v[1] for k, v in DESKTOP_NEW_LINES.items()}
    first = NORMAL_LENGTH + 2
    fit(new, DESKTOP_NEW_LINES, lambda s: new_lines(s, new_fixed, first))
    tail, _ = new_lines(new, new_fixed, first)

    desktop = list(normal)
    for line, text in DESKTOP_CHANGES.items():
        desktop[line - 1] = text
    desktop[-1] = "directx-wallpaper=1"
    desktop += [""] + tail

    check(normal, desktop, old, new)
    for name, lines in (("normal.vlcrc", normal), ("desktop.vlcrc", desktop)):
        with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    print("normal: {0} lines, {1} sections; desktop: {2} lines, {3} sections".format(
        len(normal), len(old), len(desktop), len(old) + len(new)))


def check(normal, desktop, old, new):
    assert len(normal) == NORMAL_LENGTH, len(normal)
    assert len(desktop) == DESKTOP_LENGTH, len(desktop)
    assert [s["name"] for s in old] == [n for n, _, _ in OLD_SECTIONS]
    assert len(old) == 108 and len(new) == 45
    for key, (line, text) in NORMAL_LINES.items():
        assert normal[line - 1] == text, (key, line, normal[line - 1])
    for key, (line, text) in DESKTOP_NEW_LINES.items():
        assert desktop[line - 1] == text, (key, line, desktop[line - 1])
    assert normal.count("") == 217, normal.count("")
    assert "" not in desktop[1942:]
    for lines in (normal, desktop):
        keys = [l.lstrip("#").split("=", 1)[0] for l in lines if l and not l.startswith(("# ", "###", "["))]
        assert len(keys) == len(set(keys)), "a key twice"
        for l in lines:
            l.encode("cp1252")


if __name__ == "__main__":
    main()
