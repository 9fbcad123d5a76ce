; Clipmint interface texts: English
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=Error
MS_ErrorLib=Can not load library!
MS_NAStr=N/A
MS_VideoWidth=Frame Width
MS_VideoHeight=Frame Height
MS_Info=Information
MS_InfoCancel=Really want to cancel?
MS_ReadyStr=Ready
MS_NotVideo=Not a video: %1
MS_NoClip=Set a start and an end first.
MS_Progress=%1 % · %2 frames
MS_Saved=Saved %1
MS_SavedCancelled=Cancelled: %1 holds the frames written so far
MS_SavedDetail=%1 frames, %2
MS_SizeImpossible=A GIF of %1 x %2 pixels is impossible (each side 1 to %3); choose a smaller size.
MS_SizeMemory=A GIF of %1 x %2 pixels needs about %3 MiB of working memory, more than the %4 MiB allowed here (half the memory, at most 4 GiB); choose a smaller size.
MS_SizeRarelyRead=A GIF of %1 x %2 pixels will not open in many programs (more than %3 on a side).
MS_SaveNotFile=Cannot save to %1: a folder, a device or a FIFO is not a file.
MS_SaveFailed=Cannot write %1: %2

[FrmVideoToGif]
LabelLanguage.Caption=Change Language
BtnSysMinSize.Hint=Minimize
BtnSysClose.Hint=Close
BtnOpen.Caption=Open
BtnSave.Caption=Save as GIF
BtnHelp.Caption=Help
LabelVideo.Caption=Original video
BtnPrvKeyFrame.Hint=Previous key frame (Left)
BtnNextFrame.Hint=Next frame (Shift+Right)
BtnNextKeyFrame.Hint=Next key frame (Right)
LabelWait.Caption=Processing......
BtnCancel.Caption=Cancel
LabelClip.Caption=Cut Clip
BtnSetStart.Caption=Set Start
BtnSetEnd.Caption=Set End
LabelGif.Caption=GIF
LabelGifSize.Caption=Size
ComboBoxSize.Items=100%||50%||33%||25%||20%||Custom
LabelGifWidth.Caption=Width
LabelGifHeight.Caption=Height
RadioGroupResize.Items=Stretch||Fit||Cut
LabelGifSpeed.Caption=Speed
ComboBoxSpeed.Items=50%||60%||70%||80%||90%||100%||110%||120%||130%||140%||150%||180%||200%
LabelGifLoop.Caption=Loop
CheckBoxBestQuality.Caption=Best quality
LabelGifFrame.Caption=Frame rate
ComboBoxFrameCount.Items=Original video||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=Color
ComboBoxColor.Items=4 color||8 color||16 color||32 color||64 color||128 color||256 color
LabelGifEstimate.Format=≈ %1 · %2 frames
LabelGifEstimate.HintFormat=Estimated GIF: %1 bytes, %2 frames of %3 × %4 pixels, %5 s
LabelGifEstimate.WholeVideoHint=The whole video, for information: mark a clip to save it.
LabelGifEstimate.RefusedCaption=Cannot be made
BtnMore.Caption=More
LabelMore.Caption=More choices
BtnMoreDone.Caption=Done
LabelCropAspect.Caption=Crop shape
ComboBoxCropAspect.Items=Free||Video||1:1||4:3||16:9||9:16
BtnCropReset.Caption=Reset crop
LabelCropRect.Caption=X, Y, W, H
CropFields.Hint=The crop in the video's pixels: left, top, width, height. Draw it on the picture with the mouse.
PM_English.Caption=English
PM_Spanish.Caption=Spanish
PM_German.Caption=German
PM_Italian.Caption=Italian
PM_French.Caption=French
PM_Chinese.Caption=Chinese simplified
PM_Japanese.Caption=Japanese
OpenDialogVideo.Filter=Video files|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|All Files|*.*
SaveDialog1.Filter=GIF Image (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=126
ComboBoxSize.Width=118
