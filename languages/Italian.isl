; Clipmint interface texts: Italian
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=Errore
MS_ErrorLib=Impossibile caricare la libreria!
MS_NAStr=N/D
MS_VideoWidth=Larghezza fotogramma
MS_VideoHeight=Altezza fotogramma
MS_Info=Informazioni
MS_InfoCancel=Annullare davvero?
MS_ReadyStr=Pronto
MS_NotVideo=Non è un video: %1
MS_NoClip=Imposta prima un inizio e una fine.
MS_Progress=%1 % · %2 fotogrammi
MS_Saved=Salvato %1
MS_SavedCancelled=Annullato: %1 contiene i fotogrammi scritti finora
MS_SavedDetail=%1 fotogrammi, %2
MS_SizeImpossible=Una GIF di %1 x %2 pixel è impossibile (ogni lato da 1 a %3); scegliere una dimensione minore.
MS_SizeMemory=Una GIF di %1 x %2 pixel richiede circa %3 MiB di memoria di lavoro, più dei %4 MiB consentiti qui (metà della memoria, al massimo 4 GiB); scegliere una dimensione minore.
MS_SizeRarelyRead=Una GIF di %1 x %2 pixel non si aprirà in molti programmi (più di %3 su un lato).
MS_SaveNotFile=Impossibile salvare in %1: una cartella, un dispositivo o una FIFO non è un file.
MS_SaveFailed=Impossibile scrivere %1: %2

[FrmVideoToGif]
LabelLanguage.Caption=Cambia lingua
BtnSysMinSize.Hint=Riduci a icona
BtnSysClose.Hint=Chiudi
BtnOpen.Caption=Apri
BtnSave.Caption=Salva come GIF
BtnHelp.Caption=Guida
LabelVideo.Caption=Video originale
BtnPrvKeyFrame.Hint=Fotogramma chiave precedente (Sinistra)
BtnNextFrame.Hint=Fotogramma successivo (Maiusc+Destra)
BtnNextKeyFrame.Hint=Fotogramma chiave successivo (Destra)
LabelWait.Caption=Elaborazione in corso...
BtnCancel.Caption=Annulla
LabelClip.Caption=Taglia clip
BtnSetStart.Caption=Imposta inizio
BtnSetEnd.Caption=Imposta fine
LabelGif.Caption=GIF
LabelGifSize.Caption=Dimensioni
ComboBoxSize.Items=100%||50%||33%||25%||20%||Personalizzate
LabelGifWidth.Caption=Larghezza
LabelGifHeight.Caption=Altezza
RadioGroupResize.Items=Allunga||Adatta||Ritaglia
LabelGifSpeed.Caption=Velocità
ComboBoxSpeed.Items=50%||60%||70%||80%||90%||100%||110%||120%||130%||140%||150%||180%||200%
LabelGifLoop.Caption=Ripeti all'infinito
CheckBoxBestQuality.Caption=Qualità massima
LabelGifFrame.Caption=Fotogrammi
ComboBoxFrameCount.Items=Video originale||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=Colori
ComboBoxColor.Items=4 colori||8 colori||16 colori||32 colori||64 colori||128 colori||256 colori
LabelGifEstimate.Format=≈ %1 · %2 fotogrammi
LabelGifEstimate.HintFormat=GIF stimata: %1 byte, %2 fotogrammi di %3 × %4 pixel, %5 s
LabelGifEstimate.WholeVideoHint=L'intero video, a titolo informativo: segnare una clip per salvarla.
LabelGifEstimate.RefusedCaption=Non realizzabile
BtnMore.Caption=Altro
LabelMore.Caption=Altre opzioni
BtnMoreDone.Caption=Fatto
LabelCropAspect.Caption=Ritaglio
ComboBoxCropAspect.Items=Libero||Video||1:1||4:3||16:9||9:16
BtnCropReset.Caption=Annulla ritaglio
LabelCropRect.Caption=X, Y, L, A
CropFields.Hint=Il ritaglio in pixel del video: sinistra, alto, larghezza, altezza. Tracciarlo sull'immagine con il mouse.
PM_English.Caption=Inglese
PM_Spanish.Caption=Spagnolo
PM_German.Caption=Tedesco
PM_Italian.Caption=Italiano
PM_French.Caption=Francese
PM_Chinese.Caption=Cinese semplificato
PM_Japanese.Caption=Giapponese
OpenDialogVideo.Filter=File video|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|Tutti i file|*.*
SaveDialog1.Filter=Immagine GIF (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=126
ComboBoxSize.Width=110
