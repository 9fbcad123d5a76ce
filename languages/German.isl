; Clipmint interface texts: German
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=Fehler
MS_ErrorLib=Die Bibliothek kann nicht geladen werden!
MS_NAStr=k. A.
MS_VideoWidth=Bildbreite
MS_VideoHeight=Bildhöhe
MS_Info=Information
MS_InfoCancel=Wirklich abbrechen?
MS_ReadyStr=Bereit
MS_NotVideo=Kein Video: %1
MS_NoClip=Bitte zuerst Anfang und Ende setzen.
MS_Progress=%1 % · %2 Bilder
MS_Saved=Gespeichert: %1
MS_SavedCancelled=Abgebrochen: %1 enthält die bisher geschriebenen Bilder
MS_SavedDetail=%1 Bilder, %2
MS_SizeImpossible=Ein GIF mit %1 x %2 Pixeln ist unmöglich (jede Seite 1 bis %3); wählen Sie eine kleinere Größe.
MS_SizeMemory=Ein GIF mit %1 x %2 Pixeln braucht etwa %3 MiB Arbeitsspeicher, mehr als die hier erlaubten %4 MiB (die Hälfte des Speichers, höchstens 4 GiB); wählen Sie eine kleinere Größe.
MS_SizeRarelyRead=Ein GIF mit %1 x %2 Pixeln lässt sich in vielen Programmen nicht öffnen (mehr als %3 auf einer Seite).
MS_SaveNotFile=Speichern nach %1 nicht möglich: Ein Ordner, ein Gerät oder ein FIFO ist keine Datei.
MS_SaveFailed=%1 kann nicht geschrieben werden: %2

[FrmVideoToGif]
LabelLanguage.Caption=Sprache ändern
BtnSysMinSize.Hint=Minimieren
BtnSysClose.Hint=Schließen
BtnOpen.Caption=Öffnen
BtnSave.Caption=Als GIF speichern
BtnHelp.Caption=Hilfe
LabelVideo.Caption=Originalvideo
BtnPrvKeyFrame.Hint=Vorheriges Schlüsselbild (Links)
BtnNextFrame.Hint=Nächstes Bild (Umschalt+Rechts)
BtnNextKeyFrame.Hint=Nächstes Schlüsselbild (Rechts)
LabelWait.Caption=Wird verarbeitet ...
BtnCancel.Caption=Abbrechen
LabelClip.Caption=Ausschnitt wählen
BtnSetStart.Caption=Anfang setzen
BtnSetEnd.Caption=Ende setzen
LabelGif.Caption=GIF
LabelGifSize.Caption=Größe
ComboBoxSize.Items=100 %||50 %||33 %||25 %||20 %||Eigene Größe
LabelGifWidth.Caption=Breite
LabelGifHeight.Caption=Höhe
RadioGroupResize.Items=Strecken||Anpassen||Füllen
LabelGifSpeed.Caption=Tempo
ComboBoxSpeed.Items=50 %||60 %||70 %||80 %||90 %||100 %||110 %||120 %||130 %||140 %||150 %||180 %||200 %
LabelGifLoop.Caption=Endlos wiederholen
CheckBoxBestQuality.Caption=Beste Qualität
LabelGifFrame.Caption=Bildrate
ComboBoxFrameCount.Items=Originalvideo||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=Farben
ComboBoxColor.Items=4 Farben||8 Farben||16 Farben||32 Farben||64 Farben||128 Farben||256 Farben
LabelGifEstimate.Format=≈ %1 · %2 Bilder
LabelGifEstimate.HintFormat=Geschätztes GIF: %1 Bytes, %2 Bilder mit %3 × %4 Pixeln, %5 s
LabelGifEstimate.WholeVideoHint=Das ganze Video, zur Information: Markieren Sie einen Ausschnitt, um ihn zu speichern.
LabelGifEstimate.RefusedCaption=Nicht machbar
BtnMore.Caption=Mehr
LabelMore.Caption=Weitere Einstellungen
BtnMoreDone.Caption=Fertig
LabelCropAspect.Caption=Zuschnitt
ComboBoxCropAspect.Items=Frei||Video||1:1||4:3||16:9||9:16
BtnCropReset.Caption=Ganzes Bild
LabelCropRect.Caption=X, Y, B, H
CropFields.Hint=Der Zuschnitt in Pixeln des Videos: links, oben, Breite, Höhe. Mit der Maus auf dem Bild ziehen.
PM_English.Caption=Englisch
PM_Spanish.Caption=Spanisch
PM_German.Caption=Deutsch
PM_Italian.Caption=Italienisch
PM_French.Caption=Französisch
PM_Chinese.Caption=Chinesisch (vereinfacht)
PM_Japanese.Caption=Japanisch
OpenDialogVideo.Filter=Videodateien|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|Alle Dateien|*.*
SaveDialog1.Filter=GIF-Bild (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=126
ComboBoxSize.Width=118
