; Clipmint interface texts: French
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=Erreur
MS_ErrorLib=Impossible de charger la bibliothèque !
MS_NAStr=N/D
MS_VideoWidth=Largeur de l'image
MS_VideoHeight=Hauteur de l'image
MS_Info=Information
MS_InfoCancel=Voulez-vous vraiment annuler ?
MS_ReadyStr=Prêt
MS_NotVideo=Pas une vidéo : %1
MS_NoClip=Définissez d'abord un début et une fin.
MS_Progress=%1 % · %2 images
MS_Saved=Enregistré : %1
MS_SavedCancelled=Annulé : %1 contient les images écrites jusqu'ici
MS_SavedDetail=%1 images, %2
MS_SizeImpossible=Un GIF de %1 x %2 pixels est impossible (chaque côté de 1 à %3) ; choisissez une taille plus petite.
MS_SizeMemory=Un GIF de %1 x %2 pixels demande environ %3 Mio de mémoire de travail, plus que les %4 Mio permis ici (la moitié de la mémoire, au plus 4 Gio) ; choisissez une taille plus petite.
MS_SizeRarelyRead=Un GIF de %1 x %2 pixels ne s'ouvrira pas dans beaucoup de programmes (plus de %3 sur un côté).
MS_SaveNotFile=Impossible d'enregistrer dans %1 : un dossier, un périphérique ou une FIFO n'est pas un fichier.
MS_SaveFailed=Impossible d'écrire %1 : %2

[FrmVideoToGif]
LabelLanguage.Caption=Changer de langue
BtnSysMinSize.Hint=Réduire
BtnSysClose.Hint=Fermer
BtnOpen.Caption=Ouvrir
BtnSave.Caption=Enregistrer en GIF
BtnHelp.Caption=Aide
LabelVideo.Caption=Vidéo d'origine
BtnPrvKeyFrame.Hint=Image clé précédente (Gauche)
BtnNextFrame.Hint=Image suivante (Maj+Droite)
BtnNextKeyFrame.Hint=Image clé suivante (Droite)
LabelWait.Caption=Traitement en cours...
BtnCancel.Caption=Annuler
LabelClip.Caption=Découper un extrait
BtnSetStart.Caption=Fixer le début
BtnSetEnd.Caption=Fixer la fin
LabelGif.Caption=GIF
LabelGifSize.Caption=Taille
ComboBoxSize.Items=100 %||50 %||33 %||25 %||20 %||Personnalisée
LabelGifWidth.Caption=Largeur
LabelGifHeight.Caption=Hauteur
RadioGroupResize.Items=Étirer||Ajuster||Rogner
LabelGifSpeed.Caption=Vitesse
ComboBoxSpeed.Items=50 %||60 %||70 %||80 %||90 %||100 %||110 %||120 %||130 %||140 %||150 %||180 %||200 %
LabelGifLoop.Caption=Lecture en boucle
CheckBoxBestQuality.Caption=Qualité optimale
LabelGifFrame.Caption=Images
ComboBoxFrameCount.Items=Vidéo d'origine||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=Couleurs
ComboBoxColor.Items=4 couleurs||8 couleurs||16 couleurs||32 couleurs||64 couleurs||128 couleurs||256 couleurs
LabelGifEstimate.Format=≈ %1 · %2 images
LabelGifEstimate.HintFormat=GIF estimé : %1 octets, %2 images de %3 × %4 pixels, %5 s
LabelGifEstimate.WholeVideoHint=La vidéo entière, pour information : marquez un extrait pour l'enregistrer.
LabelGifEstimate.RefusedCaption=Impossible à créer
BtnMore.Caption=Plus
LabelMore.Caption=Plus de choix
BtnMoreDone.Caption=Terminé
LabelCropAspect.Caption=Recadrage
ComboBoxCropAspect.Items=Libre||Vidéo||1:1||4:3||16:9||9:16
BtnCropReset.Caption=Image entière
LabelCropRect.Caption=X, Y, L, H
CropFields.Hint=Le recadrage en pixels de la vidéo : gauche, haut, largeur, hauteur. Tracez-le sur l'image à la souris.
PM_English.Caption=Anglais
PM_Spanish.Caption=Espagnol
PM_German.Caption=Allemand
PM_Italian.Caption=Italien
PM_French.Caption=Français
PM_Chinese.Caption=Chinois simplifié
PM_Japanese.Caption=Japonais
OpenDialogVideo.Filter=Fichiers vidéo|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|Tous les fichiers|*.*
SaveDialog1.Filter=Image GIF (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=153
ComboBoxSize.Width=118
